#pragma once
// What of the window a save or a console write keeps: exactly what the encoding reads. Taken when
// the window was last read, loaded, saved or written and compared at the close, it tells whether
// closing would lose the operator's edits.
#include "model/RowTypes.h"
#include "model/TableWindow.h"

#include <QList>
#include <QString>

namespace zumir {

struct EditedContent {
    int addressCount = 0;
    // The address, line and name cells of rows 1..512, row by row.
    QList<QString> cells;
    RowTypeStore rowTypes{};
    bool thisConsoleSecond = false;
    bool secondConsolePresent = false;

    bool operator==(const EditedContent&) const = default;
};

EditedContent TakeEditedContent(TableWindow& window, const RowTypeStore& rowTypes);

} // namespace zumir
