#include "app/TablePrinter.h"

#include "platform/Error.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

namespace zumir {

TablePrinter::TablePrinter() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

TablePrinter::~TablePrinter() = default;

bool TablePrinter::Print(QWidget* parent, const QString& html, const QString& documentName,
                         const QString& notPrinted) {
    printer_->setDocName(documentName);
    QPrintDialog dialog(printer_.get(), parent);
    dialog.setWindowTitle(QStringLiteral("Печать"));
    // A range of pages or the selection would print part of a table that is printed whole.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QTextDocument document;
    document.setHtml(html);
    document.print(printer_.get());
    if (printer_->printerState() == QPrinter::Error) {
        if (printer_->outputFormat() == QPrinter::PdfFormat)
            throw Error(QStringLiteral("%1: файл \"%2\" не удалось записать.")
                            .arg(notPrinted, printer_->outputFileName()));
        throw Error(QStringLiteral("%1: принтер \"%2\" не принял задание.")
                        .arg(notPrinted, printer_->printerName()));
    }
    return true;
}

} // namespace zumir
