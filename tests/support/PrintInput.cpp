/*
 * Answers a print dialog with simulated keys and clicks and reads the printed pages back as text.
 * Each dialog step is checked before the next, and the first one that fails ends the run with a
 * text saying what was found. Once the file exists, its text comes from running pdftotext, and a
 * test looks in that text for a row of words.
 */
#include "tests/support/PrintInput.h"

#include "tests/support/WindowInput.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace zumir::test {

QString PrintToPdfFile(QPrintDialog* dialog, const QString& pdf) {
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    if (!printers || !fileName || !buttons)
        return QStringLiteral("the dialog's printer list, file name or buttons are missing");
    // The file output is the list's last entry, after the system's printers.
    printers->setFocus(Qt::TabFocusReason);
    QTest::keyClick(printers, Qt::Key_End);
    if (!printers->currentText().contains(QStringLiteral("PDF")))
        return QStringLiteral("the last printer is ") + printers->currentText();
    if (!fileName->isEnabled())
        return QStringLiteral("the file name cannot be edited");
    QTest::mouseClick(fileName, Qt::LeftButton);
    // Selects the name already in the field, so that the typed path replaces it instead of being
    // added to it.
    QTest::keyClick(fileName, Qt::Key_A, Qt::ControlModifier);
    TypeText(QDir::toNativeSeparators(pdf), fileName);
    // Checked before the button is clicked, so that a mistyped name stops here and nothing is
    // printed to another file.
    if (fileName->text() != QDir::toNativeSeparators(pdf))
        return QStringLiteral("the file name reads ") + fileName->text();
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    return {};
}

QString PdfText(const QString& pdf) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        qWarning("pdftotext is missing: scripts/setup installs poppler-utils");
    QProcess process;
    // The final "-" sends the text to standard output, where it is collected after the process
    // ends.
    process.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qWarning("pdftotext failed: %s", process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The words are escaped before they are joined, so "1.5" matches only a real point and "(A)" its
// brackets.
bool HasLine(const QString& text, const QStringList& words) {
    QStringList escaped;
    for (const QString& word : words)
        escaped << QRegularExpression::escape(word);
    const QRegularExpression line(QStringLiteral("^\\s*") + escaped.join(QStringLiteral("\\s+")) +
                                      QStringLiteral("\\s*$"),
                                  QRegularExpression::MultilineOption);
    return line.match(text).hasMatch();
}

} // namespace zumir::test
