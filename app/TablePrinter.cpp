#include "app/TablePrinter.h"

#include "platform/Error.h"

#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTimer>

namespace zumir {

QString ProposedPrintFile(const QString& folder, const QString& windowFile,
                          const QString& isoDate) {
    QString name = windowFile;
    for (const QLatin1String extension : {QLatin1String(".zmr"), QLatin1String(".csv")})
        if (name.size() > extension.size() && name.endsWith(extension, Qt::CaseInsensitive))
            name.chop(extension.size());
    if (name.isEmpty())
        name = QStringLiteral("Таблица адресов ") + isoDate;
    return QDir::toNativeSeparators(QDir(folder).filePath(name + QStringLiteral(".pdf")));
}

TablePrinter::TablePrinter() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

TablePrinter::~TablePrinter() = default;

bool TablePrinter::Print(QWidget* parent, const QString& html, const QString& documentName,
                         const QString& proposedFile, const QString& notPrinted) {
    printer_->setDocName(documentName);
    // A file chosen at an earlier print gives way to this table's own name.
    if (printer_->outputFormat() == QPrinter::PdfFormat)
        printer_->setOutputFileName(proposedFile);
    QPrintDialog dialog(printer_.get(), parent);
    // The toolkit's dialog makes its own name from the document's (cut at its last dot, in the
    // home folder); it gets this one once it has set up its fields. The system's dialog on
    // Windows asks for a file itself.
    QTimer fill;
    fill.setSingleShot(true);
    QObject::connect(&fill, &QTimer::timeout, &dialog, [&dialog, &proposedFile] {
        if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
            field->setText(proposedFile);
    });
    fill.start(0);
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
