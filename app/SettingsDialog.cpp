#include "app/SettingsDialog.h"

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

QString ChooseSettingsFile(QFileDialog* dialog) {
    dialog->setDirectory(SettingsDialogFolder());
    if (dialog->acceptMode() == QFileDialog::AcceptSave)
        dialog->setDefaultSuffix(QStringLiteral("zmr"));
    dialog->selectFile(kSettingsFilePattern);
    const int answer = dialog->exec();
    CloseSuggestions(dialog);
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

bool SaveSettingsFileFrom(QFileDialog* dialog, EventLog& log, const ImageBytes& image) {
    const QString path = ChooseSettingsFile(dialog);
    if (path == kSettingsFilePattern)
        return false; // cancelled: nothing written, nothing said
    if (WriteSettingsFile(path, image))
        return true;
    log.LogEvent(QStringLiteral("->Ошибка записи"));
    return false;
}

} // namespace zumir
