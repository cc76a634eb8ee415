#pragma once
// The toolkit's print dialog as a user answers it to print to a PDF file, and the text of that
// file as pdftotext reads it.
#include <QString>
#include <QStringList>

class QPrintDialog;

namespace zumir::test {

// In the dialog, "Print to File (PDF)" is chosen with the keyboard, the file name typed and the
// dialog's print button clicked. Returns what went wrong in the dialog, or an empty text.
QString PrintToPdfFile(QPrintDialog* dialog, const QString& pdf);

// The text of a PDF file (pdftotext -layout), pages apart by form feeds, columns kept apart by
// spaces.
QString PdfText(const QString& pdf);

// Whether a line of the text holds these words and no others, apart by any spaces.
bool HasLine(const QString& text, const QStringList& words);

} // namespace zumir::test
