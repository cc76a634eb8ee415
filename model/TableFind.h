#pragma once
// Finding a row of the address table by its name or its address: the rule the find bar follows,
// without a display.
#include "model/CellStore.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace zumir {

struct CellPosition {
    int col = 0;
    int row = 0;
    bool operator==(const CellPosition&) const = default;
};

// Whether the cell (an address or a name cell) answers the text looked for: a name that holds
// the text (its ends trimmed) anywhere, in any letter case, Cyrillic as Latin; an address whose
// integer equals the text when the text is a decimal number. Other columns never answer.
bool CellMatches(int col, QStringView cellText, QStringView wanted);

// The next cell of rows 1..rowCount (the shown data rows) that answers wanted, in reading order
// (row by row, the address before the name) after the cell `after`, wrapping past the last row
// to the first; `after` itself comes last. A cell outside the shown data rows starts from the
// top. Nothing for a text that is empty once trimmed, or when no cell answers.
std::optional<CellPosition> FindNextMatch(const CellStore& cells, int rowCount,
                                          const QString& wanted, CellPosition after);

} // namespace zumir
