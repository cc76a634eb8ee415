/*
 * Runs the file dialog for loading and saving settings, hands the chosen path to the readers and
 * writers, and logs how it went. Load and save both start with ChooseSettingsFile, which answers a
 * cancelled dialog with kSettingsFilePattern instead of a path. A load passes that pattern on and
 * lets the failed read report it, while a save tests for it and stops. A failure carries an error
 * number, which becomes one line of text: causes particular to reading or writing come first, then
 * the shared ones, then the system's own wording.
 */
#include "app/SettingsDialog.h"

#include "files/CsvTable.h"
#include "files/SettingsFile.h"
#include "log/EventLog.h"

#include "platform/SystemErrorText.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <cerrno>

namespace zumir {
namespace {

// The name field's list of suggestions is a window of its own, which the dialog leaves open when
// it takes a name typed in full while the list shows; over the main window it would swallow the
// next click.
void CloseSuggestions(QFileDialog* dialog) {
    for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
        // An inline completer has no list, and popup() may give null for it, so the visibility
        // test below must not be reached.
        if (completer->completionMode() == QCompleter::InlineCompletion)
            continue;
        if (QAbstractItemView* list = completer->popup(); list->isVisible())
            list->hide();
    }
}

// A file as the log names it: the whole path, so that a relative name says where it was looked
// for.
QString ShownPath(const QString& path) {
    // absoluteFilePath() works on the text of the path alone, so a missing file still gets its
    // full name; canonicalFilePath() would give an empty one.
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString ChooseSettingsFile(QFileDialog* dialog, DialogFileTypes types) {
    dialog->setDirectory(SettingsDialogFolder());
    dialog->setNameFilters(types == DialogFileTypes::SettingsAndCsv
                               ? QStringList{kSettingsFileFilter, kCsvTableFilter}
                               : QStringList{kSettingsFileFilter});
    dialog->selectNameFilter(kSettingsFileFilter);
    // Stays empty for an open dialog; disconnecting an empty connection further down does nothing.
    QMetaObject::Connection suffixFollowsType;
    if (dialog->acceptMode() == QFileDialog::AcceptSave) {
        // Matches the type selected above; the handler below takes over once the user picks
        // another. With the CSV type shown, "table" comes back as "table.csv".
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
    // The dialog belongs to the caller and may run again; without this, another handler would pile
    // up with every save.
    QObject::disconnect(suffixFollowsType);
    if (answer != QDialog::Accepted)
        return kSettingsFilePattern;
    const QStringList chosen = dialog->selectedFiles();
    return chosen.isEmpty() ? kSettingsFilePattern : chosen.first();
}

namespace {

// The causes a failed open and a failed write tell alike; a null text for the others.
QString CommonFailureText(const QString& path, const QString& file, int error) {
    switch (error) {
    case EISDIR:
        return QStringLiteral("%1 — папка, а не файл").arg(file);
    case EWOULDBLOCK:
        return QStringLiteral("Файл %1 занят другой программой").arg(file);
    case EINVAL:
        // EINVAL has other causes too, so without a wildcard it falls through to the null text and
        // the caller shows the system's wording.
        if (HoldsWildcard(path))
            return QStringLiteral("В имени файла %1 есть «*» или «?»").arg(file);
        break;
    default:
        break;
    }
    return {};
}

} // namespace

QString OpenFailureText(const QString& path, const Failure& failure) {
    // Tested before the error number, since after a cancel that number describes the pattern and
    // not a file the user chose.
    if (path == kSettingsFilePattern)
        return QStringLiteral("Файл не выбран");
    const QString file = ShownPath(path);
    switch (failure.error) {
    case kNotAFile:
        return QStringLiteral("%1 — не файл, а устройство или канал").arg(file);
    case ENOENT:
        return QStringLiteral("Нет файла %1").arg(file);
    case EACCES:
    case EPERM:
        return QStringLiteral("Нет прав на чтение файла %1").arg(file);
    default:
        break;
    }
    if (QString common = CommonFailureText(path, file, failure.error); !common.isNull())
        return common;
    // Both arguments go into one arg() call, which fills the places in a single pass: a "%2"
    // inside the file name stays as it is.
    return QStringLiteral("Файл %1 не открыт: %2").arg(file, SystemErrorText(failure.error));
}

QString WriteFailureText(const QString& path, const Failure& failure) {
    const QString file = ShownPath(path);
    switch (failure.error) {
    // A save may create its file, so a missing name here is told as a missing folder; ENOTDIR
    // means that a part of the path is no folder.
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Нет папки для файла %1").arg(file);
    case EACCES:
    case EPERM:
        return QStringLiteral("Нет прав на запись файла %1").arg(file);
    default:
        break;
    }
    if (QString common = CommonFailureText(path, file, failure.error); !common.isNull())
        return common;
    return QStringLiteral("Файл %1 не записан: %2").arg(file, SystemErrorText(failure.error));
}

QString SettingsFileSizeText(const QString& path, qint64 size) {
    if (size == kImageSize)
        return {};
    const QString start = QStringLiteral("Размер файла %1 — %2 байт, а не %3")
                              .arg(ShownPath(path))
                              .arg(size)
                              .arg(kImageSize);
    // One byte short of kImageSize gives the first text, one byte over gives the second; the equal
    // size has already returned.
    return start + (size < kImageSize ? QStringLiteral(": остальные байты образа остались прежними")
                                      : QStringLiteral(": взяты первые %1").arg(kImageSize));
}

void LogOpenFailure(EventLog& log, const QString& path, const Failure& failure) {
    log.LogEvent(QStringLiteral("->Ошибка открытия"));
    log.LogLine(OpenFailureText(path, failure));
}

bool LoadSettingsFileInto(QFileDialog* dialog, EventLog& log, ImageBytes& image,
                          UniqueFd* keepOpen) {
    const QString path = ChooseSettingsFile(dialog);
    // A cancel needs no test of its own: the pattern cannot be opened, and OpenFailureText
    // recognises it.
    const Outcome<qint64> read = ReadSettingsFile(path, image, keepOpen);
    if (read)
        return true;
    LogOpenFailure(log, path, read.Fault());
    return false;
}

QString SaveSettingsFileFrom(QFileDialog* dialog, EventLog& log, const ImageBytes& image,
                             ConfigDocument& shown) {
    QString path = ChooseSettingsFile(dialog, DialogFileTypes::SettingsAndCsv);
    if (path == kSettingsFilePattern)
        return {}; // cancelled: nothing written, nothing said
    // The name decides the format, not the type shown in the dialog: "a.csv" typed under the
    // settings type is written as a table.
    const Outcome<> written = IsCsvTablePath(path)
                                  ? WriteCsvTableFile(path, WriteCsvTable(shown, image))
                                  : WriteSettingsFile(path, image);
    if (!written) {
        log.LogEvent(QStringLiteral("->Ошибка записи"));
        log.LogLine(WriteFailureText(path, written.Fault()));
        return {};
    }
    log.LogEvent(QStringLiteral(" Сохранено в файл ") + QFileInfo(path).fileName());
    return path;
}

} // namespace zumir
