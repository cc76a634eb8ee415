#include "app/WindowPlace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace zumir {
namespace {

// How much of the window's top edge must be on a screen for the window to be reachable there:
// enough of the title bar to take it with the mouse.
constexpr int kReachableWidth = 100;
constexpr int kReachableHeight = 20;

} // namespace

WindowGrowth::WindowGrowth(QWidget* form) : QObject(form), form_(form), design_(form->size()) {
    form->installEventFilter(this);
}

void WindowGrowth::Grow(QWidget* control, Qt::Orientations directions) {
    growing_.emplace_back(control, directions);
    Follow();
}

bool WindowGrowth::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_ && event->type() == QEvent::Resize)
        Follow();
    return false;
}

void WindowGrowth::Follow() {
    const QSize room(std::max(0, form_->width() - design_.width()),
                     std::max(0, form_->height() - design_.height()));
    const QSize change = room - given_;
    if (change.isNull())
        return;
    given_ = room;
    // By the change, not to a size of its own: a control that lends part of its place (the
    // table to the find bar) keeps lending it.
    for (const auto& [control, directions] : growing_)
        control->resize(control->width() + (directions & Qt::Horizontal ? change.width() : 0),
                        control->height() + (directions & Qt::Vertical ? change.height() : 0));
}

QRect PlaceOnScreens(const QRect& saved, QSize design, const QList<QRect>& areas) {
    if (areas.isEmpty())
        return saved;
    const QRect top(saved.topLeft(), QSize(std::min(saved.width(), kReachableWidth),
                                           std::min(saved.height(), kReachableHeight)));
    QRect area = areas.first();
    bool reachable = false;
    for (const QRect& candidate : areas) {
        const QRect shared = candidate.intersected(top);
        if (shared.width() >= std::min(top.width(), kReachableWidth / 2) &&
            shared.height() >= std::min(top.height(), kReachableHeight / 2)) {
            area = candidate;
            reachable = true;
            break;
        }
    }
    QSize size = saved.size();
    if (design.width() <= area.width() && design.height() <= area.height())
        size = size.expandedTo(design);
    size = size.boundedTo(area.size());
    QPoint corner = saved.topLeft();
    if (!reachable)
        corner = area.topLeft() +
                 QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
    // Wholly on the area it opens on, as near to where it was as that allows.
    corner.setX(std::clamp(corner.x(), area.left(), area.left() + area.width() - size.width()));
    corner.setY(std::clamp(corner.y(), area.top(), area.top() + area.height() - size.height()));
    return {corner, size};
}

void RestoreWindowPlace(QWidget* form, QSize design) {
    const std::optional<KeptWindowPlace> kept = RememberedWindowPlace();
    if (!kept)
        return;
    QList<QRect> areas;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    form->setGeometry(PlaceOnScreens(kept->normal, design, areas));
    if (kept->maximized)
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
}

void KeepWindowPlace(const QWidget* form) {
    KeptWindowPlace place;
    place.maximized = form->isMaximized();
    place.normal =
        place.maximized || form->isFullScreen() ? form->normalGeometry() : form->geometry();
    if (place.normal.isValid())
        RememberWindowPlace(place);
}

} // namespace zumir
