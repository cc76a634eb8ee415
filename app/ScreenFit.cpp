#include "app/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace zumir {
namespace {

constexpr int kScrollStep = 20;
// Space kept around a control that focus scrolls into view.
constexpr int kFocusMargin = 4;

} // namespace

ScreenFit::ScreenFit(QWidget* form)
    : QObject(form), form_(form), design_(form->size()),
      vertical_(new QScrollBar(Qt::Vertical, form)),
      horizontal_(new QScrollBar(Qt::Horizontal, form)) {
    for (QScrollBar* bar : {vertical_, horizontal_}) {
        bar->setObjectName(bar == vertical_ ? QStringLiteral("ScreenFitVertical")
                                            : QStringLiteral("ScreenFitHorizontal"));
        // Kept out of the tab order of the design.
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setSingleStep(kScrollStep);
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            ScrollTo({horizontal_->value(), vertical_->value()});
        });
    }
    form->installEventFilter(this);
    // The keyboard moving the focus to another control brings that control into view. Not so
    // the window's activation (its first focus is the log, at the bottom), a click (the control
    // would move away under the mouse) or a move within one control (a cell editor in the grid).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (!fitting_ || !old || !now || QApplication::mouseButtons() != Qt::NoButton ||
            !form_->isAncestorOf(old) || !form_->isAncestorOf(now))
            return;
        QWidget* from = ControlOf(old);
        QWidget* to = ControlOf(now);
        if (from != to)
            ShowWidget(to);
    });
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != form_)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        // The first show, and a show after a hide; not a window brought back from the task bar.
        if (!event->spontaneous()) {
            WatchScreen();
            CheckScreen();
        }
        break;
    case QEvent::Resize:
        PlaceBars();
        break;
    case QEvent::Wheel:
        // A wheel turned over the form's background (controls take their own).
        if (fitting_ && vertical_->isVisible()) {
            QApplication::sendEvent(vertical_, event);
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

void ScreenFit::WatchScreen() {
    QWindow* window = form_->windowHandle();
    if (!window || screenArea_)
        return;
    const auto follow = [this](QScreen* screen) {
        disconnect(screenArea_);
        if (screen)
            screenArea_ =
                connect(screen, &QScreen::availableGeometryChanged, this, &ScreenFit::CheckScreen);
        CheckScreen();
    };
    connect(window, &QWindow::screenChanged, this, follow);
    if (window->screen())
        screenArea_ = connect(window->screen(), &QScreen::availableGeometryChanged, this,
                              &ScreenFit::CheckScreen);
}

void ScreenFit::CheckScreen() {
    const QScreen* screen = form_->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The window manager's frame; before it has framed the window, room for a title bar.
    QMargins frame(form_->geometry().left() - form_->frameGeometry().left(),
                   form_->geometry().top() - form_->frameGeometry().top(),
                   form_->frameGeometry().right() - form_->geometry().right(),
                   form_->frameGeometry().bottom() - form_->geometry().bottom());
    if (frame.isNull() && QGuiApplication::platformName() != QStringLiteral("offscreen")) {
        const int border = form_->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
        frame = QMargins(border, border + form_->style()->pixelMetric(QStyle::PM_TitleBarHeight),
                         border, border);
    }
    const QSize room = area.size().shrunkBy(frame);

    if (design_.width() <= room.width() && design_.height() <= room.height()) {
        if (fitting_) {
            fitting_ = false;
            form_->resize(design_);
            PlaceBars();
        }
        return;
    }
    fitting_ = true;
    QSize size = design_;
    if (size.height() > room.height())
        size.rwidth() += vertical_->sizeHint().width();
    if (size.width() > room.width())
        size.rheight() += horizontal_->sizeHint().height();
    form_->resize(size.boundedTo(room));
    // The whole frame on the free area, as near to where the system put it as that allows.
    QRect outer = form_->frameGeometry();
    outer.setSize(form_->size().grownBy(frame));
    QPoint corner = outer.topLeft();
    corner.setX(std::max(area.left(), std::min(corner.x(), area.right() + 1 - outer.width())));
    corner.setY(std::max(area.top(), std::min(corner.y(), area.bottom() + 1 - outer.height())));
    form_->move(corner);
    PlaceBars();
}

void ScreenFit::PlaceBars() {
    if (!fitting_) {
        vertical_->hide();
        horizontal_->hide();
        vertical_->setValue(0);
        horizontal_->setValue(0);
        return;
    }
    const int barWidth = vertical_->sizeHint().width();
    const int barHeight = horizontal_->sizeHint().height();
    QSize view = form_->size();
    bool needVertical = false;
    bool needHorizontal = false;
    // A bar takes room from the view, which may call for the other bar.
    for (int pass = 0; pass < 2; ++pass) {
        needVertical = view.height() < design_.height();
        view.setWidth(form_->width() - (needVertical ? barWidth : 0));
        needHorizontal = view.width() < design_.width();
        view.setHeight(form_->height() - (needHorizontal ? barHeight : 0));
    }
    vertical_->setGeometry(view.width(), 0, barWidth, view.height());
    vertical_->setRange(0, std::max(0, design_.height() - view.height()));
    vertical_->setPageStep(view.height());
    vertical_->setVisible(needVertical);
    horizontal_->setGeometry(0, view.height(), view.width(), barHeight);
    horizontal_->setRange(0, std::max(0, design_.width() - view.width()));
    horizontal_->setPageStep(view.width());
    horizontal_->setVisible(needHorizontal);
    vertical_->raise();
    horizontal_->raise();
}

void ScreenFit::ScrollTo(QPoint offset) {
    const QPoint delta = offset_ - offset;
    if (delta.isNull())
        return;
    offset_ = offset;
    for (QObject* child : form_->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && widget != vertical_ && widget != horizontal_)
            widget->move(widget->pos() + delta);
    }
}

QWidget* ScreenFit::ControlOf(QWidget* widget) const {
    while (widget->parentWidget() != form_)
        widget = widget->parentWidget();
    return widget;
}

void ScreenFit::ShowWidget(QWidget* control) {
    const QRect place =
        control->geometry().adjusted(-kFocusMargin, -kFocusMargin, kFocusMargin, kFocusMargin);
    const int viewWidth = vertical_->isVisible() ? vertical_->x() : form_->width();
    const int viewHeight = horizontal_->isVisible() ? horizontal_->y() : form_->height();
    // Its far edge into view first, then its near edge, which wins for a control larger than
    // the view.
    int dx = std::max(0, place.right() + 1 - viewWidth);
    dx = std::min(dx, place.left());
    int dy = std::max(0, place.bottom() + 1 - viewHeight);
    dy = std::min(dy, place.top());
    horizontal_->setValue(horizontal_->value() + dx);
    vertical_->setValue(vertical_->value() + dy);
}

} // namespace zumir
