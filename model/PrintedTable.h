#pragma once
// The address table as it is printed for the site's records: a heading (the program, the port
// or file the table belongs to, the date, the counts and the two flags of a second console),
// then the shown rows with their types' names. Made as HTML, which the window prints.
#include "model/CellStore.h"
#include "model/RowTypes.h"

#include <QString>

namespace zumir {

struct PrintedTableHeading {
    QString title;    // the program's caption
    QString port;     // the port held ("COM3"), or empty
    QString fileName; // the file last loaded or saved, or empty
    QString date;     // when it was printed
    int addressCount = 1;
    QString buttonCount; // as the window shows it ("--" before a read or a load)
    bool thisConsoleSecond = false;
    bool secondConsolePresent = false;
};

// The labels of the heading's flags, as the window's check boxes name them.
inline const QString kThisConsoleSecondText = QStringLiteral("Данный пульт 2-й");
inline const QString kSecondConsolePresentText = QStringLiteral("Наличие 2-ого пульта");

// The document: the heading's lines, then a table with the header row "Кнопка", "Тип", "Адрес",
// "Линия", "Имя" (repeated on every page) and rows 1..addressCount (at most 512): the row
// number, the name of the row's type code in rowTypes (what a save keeps, whatever the type cell
// shows), and the address, line and name cells as they stand. Every text is escaped.
QString PrintedTableHtml(const PrintedTableHeading& heading, const CellStore& cells,
                         const RowTypeStore& rowTypes);

} // namespace zumir
