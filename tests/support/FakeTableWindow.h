#pragma once
// A TableWindow over plain values, for display-free tests of the table rules and conversions.
#include "model/AddressTable.h"
#include "model/TableWindow.h"

#include <QString>
#include <vector>

namespace zumir::test {

class FakeTableWindow : public TableWindow {
public:
    CellStore store;
    AddressTableModel cells{store};
    QString addressCountText = QStringLiteral("1");
    int rowCount = 5;
    bool editing = false;
    int redraws = 0;
    QString buttonCountText = QStringLiteral("--");
    bool thisConsoleSecond = false;
    bool secondConsolePresent = false;
    std::vector<int> rowCountsSet; // every SetRowCount, in order

    AddressTableModel& Cells() override { return cells; }
    void SetRowCount(int rows) override {
        rowCount = rows;
        rowCountsSet.push_back(rows);
    }
    void SetEditingOption(bool on) override { editing = on; }
    void RedrawTable() override { ++redraws; }
    int AddressCountValue() const override { return AddressCountFromText(addressCountText); }
    // As the real field: bounded, written as decimal, a changed text reports the change.
    void SetAddressCountValue(int value) override {
        const QString text = QString::number(value < kMinAddressCount   ? kMinAddressCount
                                             : value > kMaxAddressCount ? kMaxAddressCount
                                                                        : value);
        if (text == addressCountText)
            return;
        addressCountText = text;
        ApplyAddressCount(*this);
    }
    QString ButtonCountText() const override { return buttonCountText; }
    void SetButtonCountText(const QString& text) override { buttonCountText = text; }
    bool ThisConsoleSecondChecked() const override { return thisConsoleSecond; }
    void SetThisConsoleSecondChecked(bool checked) override { thisConsoleSecond = checked; }
    bool SecondConsolePresentChecked() const override { return secondConsolePresent; }
    void SetSecondConsolePresentChecked(bool checked) override { secondConsolePresent = checked; }
};

} // namespace zumir::test
