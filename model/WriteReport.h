#pragma once
// The report of a write for the customer: one page that says which console of which site was
// written, when, by whom and through which port, every change it made, and whether the check by
// reading back found the console holding what was sent. Made as HTML, which the window prints
// and `zumir report` turns into a PDF.
#include "model/ConfigDifferences.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace zumir {

// How many changes one page holds; the rest are counted after them.
constexpr int kReportChangeRows = 40;

// What the check by reading back after the write found.
enum class ReadBackCheck { Passed, Failed, NotDone };

struct WriteReport {
    QString site;
    // 1 for the first console, 2 for the second.
    int console = 1;
    QDateTime at;
    QString technician;
    QString port;
    // What the write changed on the console (DiffScope::Console), in table order.
    std::vector<DiffChange> changes;
    // Set when the changes are not known (no read before the write, a file gone): why; the
    // report says so in place of the changes.
    QString changesUnknown;
    ReadBackCheck check = ReadBackCheck::NotDone;
};

// The check's outcome in the report's words: "проверка пройдена", "проверка не пройдена",
// "проверка не выполнена".
QString ReadBackCheckText(ReadBackCheck check);

// The document: a heading ("Отчёт о записи пульта"), the site, the console ("первый"/"второй"),
// the date and time, the technician and the port, a table of the changes (the row, the field,
// the value before and after as DiffChangeText shows them; the first kReportChangeRows, then
// "… и ещё N"), and the check's outcome. Every text is escaped.
QString WriteReportHtml(const WriteReport& report);

} // namespace zumir
