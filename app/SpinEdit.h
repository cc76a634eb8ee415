#pragma once
// The address count field: an integer entry with spin buttons, bounded 1..512 when set, by the
// count field's rule of the table (AddressCountFromText, AddressCountText).
#include "model/AddressTable.h"

#include <QAbstractSpinBox>

namespace zumir {

class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit SpinEdit(QWidget* parent = nullptr);

    static constexpr int MinValue() { return kMinAddressCount; }
    static constexpr int MaxValue() { return kMaxAddressCount; }
    // The integer the text spells, also outside the range; a text that spells none reads as
    // MinValue.
    int Value() const;
    // Brought into MinValue..MaxValue, then written as plain decimal text.
    void SetValue(int value);
    QString Text() const;

    // The spin buttons and the Up and Down keys: the value read, plus or minus steps, set.
    void stepBy(int steps) override;

signals:
    // Every change of the text, typed or set; setting the text already shown gives none.
    void ChangeReport();
    // A typed character was refused (with the system's beep).
    void KeyRefused();

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool IsAcceptedKey(const QKeyEvent& event) const;
    void OnTextChanged(const QString& text);

    QString shownText_;
};

} // namespace zumir
