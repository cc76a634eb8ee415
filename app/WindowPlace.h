#pragma once
// The window's size and place beyond its design: the controls that take the room a larger window
// gains, and the place, size and maximised state kept from one run to the next.
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace zumir {

// A window larger than its designed size gives the room it gains to the controls named here,
// each growing across, down or both; every other control keeps its designed place and size, as
// at the designed size (so a control added later at a designed place stays there). A window at
// or below its designed size (ScreenFit's concern) leaves the controls as designed.
class WindowGrowth : public QObject {
public:
    // Takes the form's present size as its designed size. Becomes the form's child.
    explicit WindowGrowth(QWidget* form);

    // control (a child of the form, now at its designed size) takes the room gained in the
    // directions given.
    void Grow(QWidget* control, Qt::Orientations directions);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow();

    QWidget* form_;
    QSize design_;
    // The room given to the controls so far.
    QSize given_{0, 0};
    std::vector<std::pair<QWidget*, Qt::Orientations>> growing_;
};

// Where a window kept at `saved` (its inside, without the frame) opens among screens whose free
// areas are `areas` (the primary one first): where it was, when its top edge is on one of them,
// else on the primary one; never larger than the area it opens on, never smaller than `design`
// while that area holds the design.
QRect PlaceOnScreens(const QRect& saved, QSize design, const QList<QRect>& areas);

// The window's place as the settings file keeps it.
struct KeptWindowPlace {
    // The window's inside when it was neither maximised nor full screen.
    QRect normal;
    bool maximized = false;
};

// The place kept at the last close, in zumir-setup.conf beside the remembered port (PortList.cpp,
// with the same care for a settings file that is no regular file); none when nothing usable is
// kept.
std::optional<KeptWindowPlace> RememberedWindowPlace();
void RememberWindowPlace(const KeptWindowPlace& place);

// Restores the place kept at the last close (if any) on the form, before it is shown.
void RestoreWindowPlace(QWidget* form, QSize design);
// Keeps the form's place, size and maximised state for the next start.
void KeepWindowPlace(const QWidget* form);

} // namespace zumir
