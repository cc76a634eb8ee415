// The address table's handlers and the window's side of TableWindow.
#include "app/Unit1.h"

#include "app/SpinEdit.h"
#include "app/StringGrid.h"
#include "app/TableUndo.h"
#include "model/AddressTable.h"
#include "model/RunState.h"

#include <QCheckBox>
#include <QLineEdit>

void TForm1::ResetTable() {
    zumir::ResetTable(*this);
}
void TForm1::SpinEdit1Change() {
    const int before = appliedCount_;
    zumir::ApplyAddressCount(*this);
    appliedCount_ = AddressCountValue();
    tableUndo_->RecordCount(before, appliedCount_);
}
void TForm1::StringGrid1SelectCell(int ACol, int ARow, bool& /*CanSelect*/) {
    zumir::SelectCell(*this, state_.Selection, ACol, ARow);
}
void TForm1::StringGrid1DblClick() {
    tableUndo_->Record(QStringLiteral("смена типа"), [this] {
        zumir::CycleRowType(*this, state_.Selection, state_.RowTypes, state_.ConfigImage);
    });
}
void TForm1::StringGrid1KeyPress(QChar& Key) {
    if (Key != u' ')
        return;
    tableUndo_->Record(QStringLiteral("смена типа"), [this] {
        zumir::CycleRowType(*this, state_.Selection, state_.RowTypes, state_.ConfigImage);
    });
}

zumir::AddressTableModel& TForm1::Cells() {
    return *tableModel_;
}
const zumir::AddressTableModel& TForm1::Cells() const {
    return *tableModel_;
}
void TForm1::SetRowCount(int rows) {
    StringGrid1->SetRowCount(rows);
}
void TForm1::SetEditingOption(bool on) {
    StringGrid1->SetEditingOption(on);
}
void TForm1::RedrawTable() {
    StringGrid1->Redraw();
}
int TForm1::AddressCountValue() const {
    return SpinEdit1->Value();
}
void TForm1::SetAddressCountValue(int value) {
    SpinEdit1->SetValue(value);
}
QString TForm1::ButtonCountText() const {
    return Edit1->text();
}
void TForm1::SetButtonCountText(const QString& text) {
    Edit1->setText(text);
}
bool TForm1::ThisConsoleSecondChecked() const {
    return CheckBox1->isChecked();
}
void TForm1::SetThisConsoleSecondChecked(bool checked) {
    CheckBox1->setChecked(checked);
}
bool TForm1::SecondConsolePresentChecked() const {
    return CheckBox2->isChecked();
}
void TForm1::SetSecondConsolePresentChecked(bool checked) {
    CheckBox2->setChecked(checked);
}
