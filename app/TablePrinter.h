#pragma once
// Printing a document through the toolkit's print dialog: a printer of the system, or a PDF file
// ("Печать в файл (PDF)"). The dialog remembers the last choice for the run.
#include <QString>
#include <memory>

class QPrinter;
class QWidget;

namespace zumir {

// The PDF file the print dialog proposes: in folder, named after the window's file (its ".zmr" or
// ".csv" left off, every other dot kept: "V 1.3" stays "V 1.3"), or after the date (ISO form)
// when the window has no file.
QString ProposedPrintFile(const QString& folder, const QString& windowFile, const QString& isoDate);

class TablePrinter {
public:
    TablePrinter();
    ~TablePrinter();
    TablePrinter(const TablePrinter&) = delete;
    TablePrinter& operator=(const TablePrinter&) = delete;

    // Asks with the print dialog (over parent) where to print, then prints the HTML document
    // there, paged, with page numbers. The dialog's file output proposes proposedFile (the whole
    // path of a PDF). False when the dialog was cancelled. A printer or file that takes nothing
    // throws Error, which names the file for a PDF after notPrinted ("Таблица не напечатана").
    bool Print(QWidget* parent, const QString& html, const QString& documentName,
               const QString& proposedFile,
               const QString& notPrinted = QStringLiteral("Таблица не напечатана"));

private:
    std::unique_ptr<QPrinter> printer_;
};

} // namespace zumir
