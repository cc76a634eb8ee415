#pragma once
// A window taller or wider than the free area of its screen (a scaled screen, a small one): it is
// sized down to fit, and scroll bars at its edges move its content. Where the screen holds the
// designed window, nothing is added and nothing moves.
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QSize>

class QScrollBar;
class QWidget;

namespace zumir {

class ScreenFit : public QObject {
    Q_OBJECT

public:
    // Takes the form's present size as its designed size. Becomes the form's child.
    explicit ScreenFit(QWidget* form);

    // Whether the form is fitted to a screen too small for its designed size.
    bool Fitting() const { return fitting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchScreen();
    void CheckScreen();
    void PlaceBars();
    void ScrollTo(QPoint offset);
    // The form's own control that holds the widget.
    QWidget* ControlOf(QWidget* widget) const;
    void ShowWidget(QWidget* control);

    QWidget* form_;
    QSize design_;
    QScrollBar* vertical_;
    QScrollBar* horizontal_;
    // How far the content is scrolled: a control designed at p is at p - offset_.
    QPoint offset_;
    bool fitting_ = false;
    QMetaObject::Connection screenArea_;
};

} // namespace zumir
