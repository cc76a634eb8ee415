/*
 * Draws the horizontal header as raised fixed cells with one-pixel grid lines, taking its texts
 * from the model. PaintFixedCell is static and gets its palette from the caller, so it can paint
 * the same look outside the header.
 */
#include "app/GridHeader.h"

#include <QPainter>

namespace zumir {

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionResizeMode(QHeaderView::Fixed);
    setMinimumSectionSize(1);
    setSectionsClickable(false);
    setHighlightSections(false);
    setStretchLastSection(false);
}

QSize GridHeader::sizeHint() const {
    return {QHeaderView::sizeHint().width(), kPitch};
}

void GridHeader::PaintFixedCell(QPainter& painter, const QRect& rect, const QPalette& pal,
                                const QString& text) {
    painter.fillRect(rect, pal.color(QPalette::Button));
    painter.setPen(pal.color(QPalette::Light));
    // Light edges come first and dark ones second, so the top right and bottom left corners end up
    // dark.
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.setPen(pal.color(QPalette::ButtonText));
    painter.drawText(rect.adjusted(kTextMargin, 0, -kTextMargin, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The grid lines lie inside the section: one 50 wide starting at x = 0 gets a cell over 0 to
    // 48 and its vertical line at 49. Likewise the cell fills rows 0 to 23 and the line takes row
    // 24, which is why sizeHint asks for kPitch.
    const QRect cell(rect.left(), rect.top(), rect.width() - kLineWidth, kRowHeight);
    PaintFixedCell(*painter, cell, palette(),
                   model()->headerData(logicalIndex, Qt::Horizontal).toString());
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.left(), cell.bottom() + 1, rect.right(), cell.bottom() + 1);
    painter->drawLine(cell.right() + 1, rect.top(), cell.right() + 1, rect.bottom());
}

} // namespace zumir
