#include "app/SettingsDialog.h"

#include "files/CsvTable.h"
#include "files/SettingsFile.h"
#include "log/EventLog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialog>
#include <QFileDialog>

namespace zumir {
namespace {

// The name field's list of suggestions is a window of its own, which the dialog leaves open when
// it takes a name typed in full while the list shows; over the main window it would swallow the
// next click.
void CloseSuggestions(QFileDialog* dialog) {
    for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
        if (completer->completionMode() == QCompleter::InlineCompletion)
            continue;
        if (QAbstractItemView* list = completer->popup(); list->isVisible())
            list->hide();
    }
}

} // namespace

QString ChooseSettingsFile(QFileDialog* dialog, DialogFileTypes types) {
    dialog->setDirectory(SettingsDialogFolder());
    dialog->setNameFilters(types == DialogFileTypes::SettingsAndCsv
                               ? QStringList{kSettingsFileFilter, kCsvTableFilter}
                               : QStringList{kSettingsFileFilter});
    dialog->selectNameFilter(kSettingsFileFilter);
    QMetaObject::Connection suffixFollowsType;
    if (dialog->acceptMode() == QFileDialog::AcceptSave) {
        dialog->setDefaultSuffix(QStringLiteral("zmr"));
        // A name typed without an extension gets that of the type shown; the name then decides.
        suffixFollowsType = QObject::connect(
            dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
                dialog->setDefaultSuffix(filter == kCsvTableFilter ? QStringLiteral("csv")
                                                                   : QStringLiteral("zmr"));
            });
    }
    dialog->selectFile(kSettingsFilePattern);
    const int answer = dialog->exec();
    CloseSuggestions(dialog);
    QObject::disconnect(suffixFollowsType);
    if (answer != QDialog::Accepted)
        return kSettingsFilePattern;
    const QStringList chosen = dialog->selectedFiles();
    return chosen.isEmpty() ? kSettingsFilePattern : chosen.first();
}

bool LoadSettingsFileInto(QFileDialog* dialog, EventLog& log, ImageBytes& image,
                          UniqueFd* keepOpen) {
    if (ReadSettingsFile(ChooseSettingsFile(dialog), image, keepOpen))
        return true;
    log.LogEvent(QStringLiteral("->Ошибка открытия"));
    return false;
}

bool SaveSettingsFileFrom(QFileDialog* dialog, EventLog& log, const ImageBytes& image,
                          TableWindow& shown) {
    const QString path = ChooseSettingsFile(dialog, DialogFileTypes::SettingsAndCsv);
    if (path == kSettingsFilePattern)
        return false; // cancelled: nothing written, nothing said
    const bool written = IsCsvTablePath(path) ? WriteCsvTableFile(path, WriteCsvTable(shown, image))
                                              : WriteSettingsFile(path, image);
    if (written)
        return true;
    log.LogEvent(QStringLiteral("->Ошибка записи"));
    return false;
}

} // namespace zumir
