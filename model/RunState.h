#pragma once
// The state of one run of the program: created once (by main, or by a test for each window) and
// handed by reference to whatever reads or changes it. Zero and empty at start.
#include "model/AddressTable.h"
#include "model/CellStore.h"
#include "model/ConfigImage.h"
#include "model/RowTypes.h"

#include <optional>

namespace zumir {

struct RunState {
    // The image as last read, loaded, decoded or encoded.
    ImageBytes ConfigImage{};
    // The only source of each row's type.
    RowTypeStore RowTypes{};
    // The address table's texts; the window's table model writes them.
    CellStore TableCellStore;
    // The cell the grid last reported as selected.
    SelectionRecord Selection;
    // The console's configuration as the last successful read gave it: while a port is open,
    // that port's (only a read opens one, and a connect clears this first). A write compares
    // the table with it.
    std::optional<ImageBytes> ConsoleRead;
};

} // namespace zumir
