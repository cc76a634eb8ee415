/*
 * Searches the table for the typed text and shares the view's rectangle with it while shown.
 * Typing only updates the status, whereas Enter goes through FindNext, which also moves the
 * current cell by way of the table's callbacks. Open takes kBarHeight from the view and Close
 * gives the same amount back, so the two must stay paired; the isHidden checks ensure that. In
 * between, the event filter keeps the bar under the view.
 */
#include "app/FindBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace zumir {

namespace {
constexpr int kBarHeight = 26;
} // namespace

const QString FindBar::kNotFoundText = QStringLiteral("Не найдено");

FindBar::FindBar(Table table, QWidget* view, QWidget* parent)
    : QWidget(parent), table_(std::move(table)), view_(view) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 3, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(QStringLiteral("Найти:"), this);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("FindText"));
    text_->setPlaceholderText(QStringLiteral("имя или адрес"));
    text_->setToolTip(QStringLiteral("Enter — следующее совпадение, Esc — закрыть"));
    label->setBuddy(text_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("FindStatus"));
    // Room for the longest status is reserved at once, so the text field keeps its width when the
    // message appears.
    status_->setMinimumWidth(status_->fontMetrics().horizontalAdvance(kNotFoundText) + 4);
    closeButton_ = new QToolButton(this);
    closeButton_->setObjectName(QStringLiteral("FindClose"));
    closeButton_->setText(QStringLiteral("×"));
    closeButton_->setToolTip(QStringLiteral("Закрыть (Esc)"));
    closeButton_->setAutoRaise(true);
    closeButton_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(label);
    layout->addWidget(text_, 1);
    layout->addWidget(status_);
    layout->addWidget(closeButton_);

    connect(text_, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    // While the operator types, the bar says at once whether the text is anywhere in the table.
    connect(text_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Blank text counts as found, so an emptied field shows no failure message.
        ShowStatus(text.trimmed().isEmpty() ||
                   FindNextMatch(*table_.cells, table_.shownRows(), text, table_.current()));
    });
    connect(closeButton_, &QToolButton::clicked, this, &FindBar::Close);
    view_->installEventFilter(this);
    hide();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    // A hidden bar ignores the view's events, which lets Open and Close resize the view without
    // the filter interfering.
    if (watched == view_ && !isHidden() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        const QRect place = view_->geometry();
        setGeometry(place.x(), place.y() + place.height(), place.width(), kBarHeight);
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::Open() {
    if (isHidden()) {
        // The bar takes the bottom of the view's place, wherever the view is now.
        const QRect place = view_->geometry();
        // With a view at y = 0 and 400 high, the view shrinks to 374 and the bar covers 374 to
        // 399. The rectangle was copied before the resize, so the next line still subtracts from
        // the old height.
        view_->resize(place.width(), place.height() - kBarHeight);
        setGeometry(place.x(), place.y() + place.height() - kBarHeight, place.width(), kBarHeight);
        show();
        raise();
    }
    text_->setFocus(Qt::ShortcutFocusReason);
    text_->selectAll();
}

void FindBar::Close() {
    if (isHidden())
        return;
    hide();
    view_->resize(view_->width(), view_->height() + kBarHeight);
    status_->clear();
    view_->setFocus(Qt::OtherFocusReason);
}

bool FindBar::FindNext() {
    const std::optional<CellPosition> found =
        FindNextMatch(*table_.cells, table_.shownRows(), text_->text(), table_.current());
    ShowStatus(found.has_value());
    if (!found) {
        QApplication::beep();
        return false;
    }
    const bool moved = table_.makeCurrent(*found);
    // The operator goes on typing or pressing Enter here.
    text_->setFocus(Qt::OtherFocusReason);
    // False here means that a match exists but the table refused the move; the status stays empty
    // in that case.
    return moved;
}

QString FindBar::StatusText() const {
    return status_->text();
}

void FindBar::ShowStatus(bool found) {
    status_->setText(found ? QString() : kNotFoundText);
}

void FindBar::keyPressEvent(QKeyEvent* event) {
    // The text field leaves Escape unhandled, so the key press reaches the bar as its parent.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace zumir
