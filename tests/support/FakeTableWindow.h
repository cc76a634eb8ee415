#pragma once
// The configuration with no window (model/ConfigDocument) with what tests look at: its calls
// recorded and its plain values open to set and read, for tests of the table rules and conversions.
#include "model/AddressTable.h"
#include "model/ConfigDocument.h"

#include <QString>
#include <vector>

namespace zumir::test {

class FakeTableWindow : public ConfigDocument {
public:
    // As the document: the window after its start-up reset. Calls are recorded from here on.
    FakeTableWindow() = default;

    AddressTableModel& cells = cells_;
    // Set directly, the text changes as typed but not yet reported: no rows follow it.
    QString& addressCountText = addressCountText_;
    QString& buttonCountText = buttonCountText_;
    bool& thisConsoleSecond = thisConsoleSecond_;
    bool& secondConsolePresent = secondConsolePresent_;

    // The last SetRowCount, and every one in order.
    int rowCount = cells_.rowCount();
    std::vector<int> rowCountsSet;
    bool editing = false;
    int redraws = 0;

    void SetRowCount(int rows) override {
        rowCount = rows;
        rowCountsSet.push_back(rows);
        ConfigDocument::SetRowCount(rows);
    }
    void SetEditingOption(bool on) override {
        editing = on;
        ConfigDocument::SetEditingOption(on);
    }
    void RedrawTable() override { ++redraws; }
};

} // namespace zumir::test
