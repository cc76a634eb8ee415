#pragma once
// A configuration image as text for standard output: the table of `zumir show`.
#include "model/ConfigDifferences.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace zumir::cli {

using zumir::Configuration;

// The count, the two flags and the button count, one line each, then a table of the rows within
// the count as the window shows them: button, type, address, line, name.
QStringList ShowLines(const Configuration& configuration);

// The same as one JSON object: "addressCount", "secondConsolePresent", "thisConsoleSecond",
// "buttonCount" (null where the configuration does not know them), "rows": one object per row
// within the count, "button", "type", "address", "line" (null for a type without one), "name".
QJsonObject ConfigurationJson(const Configuration& configuration);

} // namespace zumir::cli
