#pragma once
// The grid's header row: the table model's row 0, drawn as the form library's fixed cells with a
// line below each, never clicked, sorted or resized. The fixed look is shared with the number
// column, which the cell delegate paints.
#include <QHeaderView>

class QPainter;
class QPalette;
class QRect;
class QString;

namespace zumir {

class GridHeader : public QHeaderView {
public:
    static constexpr int kRowHeight = 24;
    static constexpr int kLineWidth = 1;
    // A row with the line below it.
    static constexpr int kPitch = kRowHeight + kLineWidth;
    static constexpr int kTextMargin = 2;

    explicit GridHeader(QWidget* parent);
    QSize sizeHint() const override;

    // A fixed cell: raised, in the button colour, its text at the left.
    static void PaintFixedCell(QPainter& painter, const QRect& rect, const QPalette& pal,
                               const QString& text);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

} // namespace zumir
