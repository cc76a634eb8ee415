#pragma once
// The address count field: an integer entry with spin buttons, bounded 1..512 when set.
#include <QAbstractSpinBox>

namespace zumir {

class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit SpinEdit(QWidget* parent = nullptr);

    int MinValue() const { return minValue_; }
    int MaxValue() const { return maxValue_; }
    void SetRange(int minValue, int maxValue);
    // The integer the text spells; a text that spells none reads as MinValue.
    int Value() const;
    // Brought into MinValue..MaxValue, then written as plain decimal text.
    void SetValue(int value);
    QString Text() const;

signals:
    // Every change of the text, typed or set; setting the text already shown gives none.
    void ChangeReport();

private:
    int minValue_ = 1;
    int maxValue_ = 512;
};

} // namespace zumir
