#include "app/SpinEdit.h"

#include "model/AddressTable.h"

#include <QLineEdit>

namespace zumir {

SpinEdit::SpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    lineEdit()->setText(QStringLiteral("1"));
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit ChangeReport(); });
}

void SpinEdit::SetRange(int minValue, int maxValue) {
    minValue_ = minValue;
    maxValue_ = maxValue;
}

int SpinEdit::Value() const { return AddressCountFromText(lineEdit()->text()); }

void SpinEdit::SetValue(int value) {
    lineEdit()->setText(QString::number(std::clamp(value, minValue_, maxValue_)));
}

QString SpinEdit::Text() const { return lineEdit()->text(); }

} // namespace zumir
