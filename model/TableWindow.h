#pragma once
// What the rules of the address table and the image conversions need of the window. The main
// window implements it over its real controls; tests implement it over plain values.
#include "model/AddressTableModel.h"

#include <QString>

namespace zumir {

class TableWindow {
public:
    virtual ~TableWindow() = default;

    // StringGrid1's cells, all 513 rows whatever the row count; writes through the table model
    // reach the grid.
    virtual AddressTableModel& Cells() = 0;
    virtual const AddressTableModel& Cells() const = 0;
    // StringGrid1's row count, header row included. Shrinking it below the current row moves the
    // current cell to the last shown row of the same column and reports that selection first.
    virtual void SetRowCount(int rows) = 0;
    // StringGrid1's goEditing option.
    virtual void SetEditingOption(bool on) = 0;
    virtual void RedrawTable() = 0;

    // SpinEdit1: the value its text spells (1 for a text that spells no integer) ...
    virtual int AddressCountValue() const = 0;
    // ... and setting it: brought into 1..512, written as decimal text; a changed text reports
    // the change (SpinEdit1Change) before this returns.
    virtual void SetAddressCountValue(int value) = 0;

    // Edit1, the button count: "--" until a read or a load shows one.
    virtual QString ButtonCountText() const = 0;
    virtual void SetButtonCountText(const QString& text) = 0;

    // CheckBox1 "Данный пульт 2-й" and CheckBox2 "Наличие 2-ого пульта".
    virtual bool ThisConsoleSecondChecked() const = 0;
    virtual void SetThisConsoleSecondChecked(bool checked) = 0;
    virtual bool SecondConsolePresentChecked() const = 0;
    virtual void SetSecondConsolePresentChecked(bool checked) = 0;
};

} // namespace zumir
