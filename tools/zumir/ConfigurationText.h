#pragma once
// A configuration image as text for standard output: the table of `zumir show` and the
// differences of `zumir diff`.
#include "model/ConfigImage.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace zumir::cli {

// An image and what it knows: a CSV table carries no flags and no button count.
struct Configuration {
    ImageBytes image{};
    bool hasConsoleFields = true;
};

// The count, the two flags and the button count, one line each, then a table of the rows within
// the count as the window shows them: button, type, address, line, name.
QStringList ShowLines(const Configuration& configuration);

// The same as one JSON object: "addressCount", "secondConsolePresent", "thisConsoleSecond",
// "buttonCount" (null where the configuration does not know them), "rows": one object per row
// within the count, "button", "type", "address", "line" (null for a type without one), "name".
QJsonObject ConfigurationJson(const Configuration& configuration);

// One field that differs: row 0 for the configuration's own fields.
struct DiffChange {
    int row = 0;
    QString field;
    QString from;
    QString to;
};

// The fields that differ, in the order DiffLines prints them.
std::vector<DiffChange> DiffChanges(const Configuration& a, const Configuration& b);

// Each field that differs, "поле: A → B", the rows' fields as "строка N: поле: A → B": the count,
// the flags and the button count (where both know them), then type, address, line and name of
// every row up to the larger count. A row beyond one side's count is "—" there.
QStringList DiffLines(const Configuration& a, const Configuration& b);

} // namespace zumir::cli
