#include "app/SettingsDialog.h"

#include "files/SettingsFile.h"
#include "log/EventLog.h"

#include <QDialog>
#include <QFileDialog>

namespace zumir {

QString ChooseSettingsFile(QFileDialog* dialog) {
    dialog->setDirectory(SettingsDialogFolder());
    if (dialog->acceptMode() == QFileDialog::AcceptSave)
        dialog->setDefaultSuffix(QStringLiteral("zmr"));
    dialog->selectFile(kSettingsFilePattern);
    if (dialog->exec() != QDialog::Accepted)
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
