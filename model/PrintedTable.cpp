/*
 * Builds the printed page as one HTML string: first the heading's lines are collected and joined,
 * then the table's rows are appended. Texts from outside are escaped as they are put in, since
 * nothing escapes the finished string. Only the arguments are read, so the window's state must be
 * gathered into the heading beforehand.
 */
#include "model/PrintedTable.h"

#include <QStringList>
#include <algorithm>

namespace zumir {

namespace {

QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

QString YesNo(bool value) {
    return value ? QStringLiteral("да") : QStringLiteral("нет");
}

} // namespace

QString PrintedTableHtml(const PrintedTableHeading& heading, const CellStore& cells,
                         const RowTypeStore& rowTypes) {
    QStringList lines;
    // An empty port or file name drops its whole line, label included; the other lines are printed
    // even when their text is empty.
    if (!heading.port.isEmpty())
        lines << QStringLiteral("Порт: ") + Escaped(heading.port);
    if (!heading.fileName.isEmpty())
        lines << QStringLiteral("Файл: ") + Escaped(heading.fileName);
    lines << QStringLiteral("Дата: ") + Escaped(heading.date);
    lines << QStringLiteral("Количество адресов: %1").arg(heading.addressCount);
    lines << QStringLiteral("Количество кнопок: ") + Escaped(heading.buttonCount);
    lines << Escaped(kThisConsoleSecondText) + QStringLiteral(": ") +
                 YesNo(heading.thisConsoleSecond);
    lines << Escaped(kSecondConsolePresentText) + QStringLiteral(": ") +
                 YesNo(heading.secondConsolePresent);

    QString html;
    html += QStringLiteral("<html><head><meta charset=\"utf-8\"><title>") + Escaped(heading.title) +
            QStringLiteral("</title></head><body>\n");
    html += QStringLiteral("<h3>") + Escaped(heading.title) + QStringLiteral("</h3>\n");
    // The lines are joined with markup, so they must be escaped before this point and not after:
    // escaping here would print the breaks as text.
    html += QStringLiteral("<p>") + lines.join(QStringLiteral("<br>\n")) + QStringLiteral("</p>\n");
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n<thead>");
    html += QStringLiteral("<tr><th>Кнопка</th><th>Тип</th><th>Адрес</th><th>Линия</th>"
                           "<th>Имя</th></tr></thead>\n");
    // The row arrays end at 512, so a count of 600 prints 512 rows; 0 or a negative count prints
    // the header row alone. The heading still shows the count as given.
    const int rows = std::clamp(heading.addressCount, 0, kRowCount);
    for (int row = 1; row <= rows; ++row) {
        // The row number goes in first, then the four texts in a single call. Chained calls would
        // search texts already inserted, and a name holding "%5" would be taken for a placeholder.
        html +=
            QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>\n")
                .arg(row)
                .arg(Escaped(TypeCellText(rowTypes[row])), Escaped(cells.Text(kAddressColumn, row)),
                     Escaped(cells.Text(kLineColumn, row)), Escaped(cells.Text(kNameColumn, row)));
    }
    html += QStringLiteral("</table>\n</body></html>\n");
    return html;
}

} // namespace zumir
