#pragma once
// Printing a document through the toolkit's print dialog: a printer of the system, or a PDF file
// ("Печать в файл (PDF)"). The dialog remembers the last choice for the run.
#include <QString>
#include <memory>

class QPrinter;
class QWidget;

namespace zumir {

class TablePrinter {
public:
    TablePrinter();
    ~TablePrinter();
    TablePrinter(const TablePrinter&) = delete;
    TablePrinter& operator=(const TablePrinter&) = delete;

    // Asks with the print dialog (over parent) where to print, then prints the HTML document
    // there, paged, with page numbers. False when the dialog was cancelled. A printer or file
    // that takes nothing throws Error, which names the file for a PDF after notPrinted
    // ("Таблица не напечатана").
    bool Print(QWidget* parent, const QString& html, const QString& documentName,
               const QString& notPrinted = QStringLiteral("Таблица не напечатана"));

private:
    std::unique_ptr<QPrinter> printer_;
};

} // namespace zumir
