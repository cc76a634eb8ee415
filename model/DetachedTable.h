#pragma once
// The address table with no window: the cells, the address count, the button count and the two
// check boxes as plain values, for code that converts images and tables without a display (the
// command-line tool, CSV conversions).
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

    int AddressCountValue() const override { return addressCount_; }
    // Brought into 1..512, as the window's field does; the shown rows follow.
    void SetAddressCountValue(int value) override;

    QString ButtonCountText() const override { return buttonCountText_; }
    void SetButtonCountText(const QString& text) override { buttonCountText_ = text; }

    bool ThisConsoleSecondChecked() const override { return thisConsoleSecond_; }
    void SetThisConsoleSecondChecked(bool checked) override { thisConsoleSecond_ = checked; }
    bool SecondConsolePresentChecked() const override { return secondConsolePresent_; }
    void SetSecondConsolePresentChecked(bool checked) override { secondConsolePresent_ = checked; }

private:
    CellStore store_;
    AddressTableModel cells_{store_};
    int addressCount_ = 0;
    QString buttonCountText_;
    bool thisConsoleSecond_ = false;
    bool secondConsolePresent_ = false;
};

} // namespace zumir
