#include "app/SpinEdit.h"

#include "model/IntegerText.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QWheelEvent>
#include <algorithm>

namespace zumir {

SpinEdit::SpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setKeyboardTracking(true);
    shownText_ = QStringLiteral("1");
    lineEdit()->setText(shownText_);
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::OnTextChanged);
}

int SpinEdit::Value() const {
    return AddressCountFromText(lineEdit()->text());
}

void SpinEdit::SetValue(int value) {
    const QString text = AddressCountText(value);
    if (text != lineEdit()->text())
        lineEdit()->setText(text);
}

QString SpinEdit::Text() const {
    return lineEdit()->text();
}

void SpinEdit::OnTextChanged(const QString& text) {
    if (text == shownText_)
        return;
    shownText_ = text;
    emit ChangeReport();
}

void SpinEdit::stepBy(int steps) {
    // Every press of a spin button or of Up or Down steps by one, also with Ctrl held (the
    // toolkit would step by ten).
    steps = steps > 0 ? 1 : steps < 0 ? -1 : 0;
    // Wide enough for a typed 2147483647 plus one.
    const long long value = static_cast<long long>(Value()) + steps;
    SetValue(static_cast<int>(std::clamp<long long>(value, MinValue(), MaxValue())));
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const {
    // Always both: the step starts from whatever the text reads.
    return StepUpEnabled | StepDownEnabled;
}

bool SpinEdit::IsAcceptedKey(const QKeyEvent& event) const {
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        return false;
    const QString text = event.text();
    // Keys that type nothing (arrows, Delete, function keys) are not characters; Ctrl and Alt
    // combinations are control keys or shortcuts (Ctrl+V pastes, unfiltered).
    if (text.isEmpty() || event.key() == Qt::Key_Delete ||
        (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return true;
    const QChar ch = text.front();
    if (ch.unicode() < 0x20)
        return true; // control keys: backspace, escape and the like
    if ((ch >= u'0' && ch <= u'9') || ch == u'+' || ch == u'-')
        return true;
    return text == QLocale().decimalPoint();
}

void SpinEdit::keyPressEvent(QKeyEvent* event) {
    if (!IsAcceptedKey(*event)) {
        QApplication::beep();
        emit KeyRefused();
        event->accept();
        return;
    }
    // A page key steps nothing here.
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void SpinEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusOutEvent(event);
    // Leaving the field brings a number outside the range to the nearer bound; a text that spells
    // no number stays. A context menu or another window taking the keyboard is no leaving.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (const auto value = TryStrToInt(lineEdit()->text());
        value && (*value < MinValue() || *value > MaxValue()))
        SetValue(*value);
}

void SpinEdit::wheelEvent(QWheelEvent* event) {
    // The wheel does not change the count: a scroll over the form must not alter the table.
    event->ignore();
}

} // namespace zumir
