#pragma once
// The state of one run of the program: created once (by main, or by a test for each window) and
// handed by reference to whatever reads or changes it.
#include "model/AddressTable.h"
#include "model/ConfigDocument.h"

#include <optional>

namespace zumir {

struct RunState {
    // The configuration the window shows and edits: cells, row types, image, counts and flags.
    ConfigDocument Table;
    // The cell the grid last reported as selected.
    SelectionRecord Selection;
    // The console's configuration as the last successful read gave it: while a port is open,
    // that port's (only a read opens one, and a connect clears this first). A write compares
    // the table with it.
    std::optional<ImageBytes> ConsoleRead;
};

} // namespace zumir
