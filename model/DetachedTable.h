#pragma once
// The address table with no window: the cells, the address count, the button count and the two
// check boxes as plain values, for code that converts images and tables without a display (the
// command-line tool, CSV conversions) and for the tests of the table rules, whose window
// (tests/support/FakeTableWindow) is this one with its calls recorded.
#include "model/AddressTableModel.h"
#include "model/CellStore.h"
#include "model/TableWindow.h"

#include <QString>

namespace zumir {

class DetachedTable : public TableWindow {
public:
    // As the window after its start-up reset: one row, every cell at its default.
    DetachedTable();
    DetachedTable(const DetachedTable&) = delete;
    DetachedTable& operator=(const DetachedTable&) = delete;

    AddressTableModel& Cells() override { return cells_; }
    const AddressTableModel& Cells() const { return cells_; }
    void SetRowCount(int rows) override { cells_.SetShownRows(rows); }
    // The editing option is a view's: with no view there is nothing to switch.
    void SetEditingOption(bool /*on*/) override {}
    void RedrawTable() override {}

    // The value the field's text spells, as the window's field: 1 for a text that spells none.
    int AddressCountValue() const override;
    // Brought into 1..512 and written as decimal, as the window's field does; a changed text
    // shows its rows.
    void SetAddressCountValue(int value) override;

    QString ButtonCountText() const override { return buttonCountText_; }
    void SetButtonCountText(const QString& text) override { buttonCountText_ = text; }

    bool ThisConsoleSecondChecked() const override { return thisConsoleSecond_; }
    void SetThisConsoleSecondChecked(bool checked) override { thisConsoleSecond_ = checked; }
    bool SecondConsolePresentChecked() const override { return secondConsolePresent_; }
    void SetSecondConsolePresentChecked(bool checked) override { secondConsolePresent_ = checked; }

protected:
    CellStore store_;
    AddressTableModel cells_{store_};
    // SpinEdit1's text; empty only before the reset.
    QString addressCountText_;
    QString buttonCountText_;
    bool thisConsoleSecond_ = false;
    bool secondConsolePresent_ = false;
};

} // namespace zumir
