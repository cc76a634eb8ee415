// The address table's handlers.
#include "app/Unit1.h"

#include "app/SpinEdit.h"
#include "app/StringGrid.h"
#include "app/TableUndo.h"
#include "model/AddressTable.h"
#include "model/RunState.h"

zumir::ConfigDocument& TForm1::Document() {
    return state_.Table;
}

void TForm1::ResetTable() {
    zumir::ResetTable(Document());
}
void TForm1::SpinEdit1Change() {
    // The document has shown the rows already; the change becomes a step of the history.
    const int before = appliedCount_;
    appliedCount_ = Document().AddressCountValue();
    tableUndo_->RecordCount(before, appliedCount_);
}
void TForm1::StringGrid1SelectCell(int ACol, int ARow, bool& /*CanSelect*/) {
    zumir::SelectCell(Document(), state_.Selection, ACol, ARow);
}
void TForm1::StringGrid1DblClick() {
    tableUndo_->Record(QStringLiteral("смена типа"), [this] {
        zumir::CycleRowType(Document(), state_.Selection, Document().RowTypes(),
                            Document().Image());
    });
}
void TForm1::StringGrid1KeyPress(QChar& Key) {
    if (Key != u' ')
        return;
    tableUndo_->Record(QStringLiteral("смена типа"), [this] {
        zumir::CycleRowType(Document(), state_.Selection, Document().RowTypes(),
                            Document().Image());
    });
}
