#pragma once
// The dialog step of the settings file commands, and the log lines of their failures.
#include "files/SettingsFile.h"
#include "model/ConfigDocument.h"
#include "model/ConfigImage.h"
#include "platform/ExclusiveFile.h"

#include <QString>

class QFileDialog;

namespace zumir {

class EventLog;

// The preset file name of both dialogs, and the result of a cancelled one. It holds a wildcard,
// so it never names a file that can be opened or created.
inline const QString kSettingsFilePattern = QStringLiteral("*.zmr");

// The dialogs' file types: settings files first (and chosen whenever a dialog opens), then CSV
// tables for the load and save commands.
inline const QString kSettingsFileFilter = QStringLiteral("*.zmr");
inline const QString kCsvTableFilter = QStringLiteral("Таблица CSV (*.csv)");

enum class DialogFileTypes { SettingsOnly, SettingsAndCsv };

// Presets the dialog (initial folder SettingsDialogFolder(), file name "*.zmr", the file types
// with the settings files chosen, and for a save dialog the default suffix of the chosen type:
// "zmr", or "csv" while the CSV type is chosen) and runs it modally. Returns the chosen file's
// full path, or "*.zmr" after a cancel. The working directory stays where it was.
QString ChooseSettingsFile(QFileDialog* dialog,
                           DialogFileTypes types = DialogFileTypes::SettingsOnly);

// The plain line after "->Ошибка открытия" that names the file (path) and says why it was not
// opened ("Файл не выбран" after a cancelled dialog).
QString OpenFailureText(const QString& path, const Failure& failure);
// The plain line after "->Ошибка записи": the file (path) and why it was not written.
QString WriteFailureText(const QString& path, const Failure& failure);
// The plain line after a load of a settings file whose size is not that of an image, or a null
// text when it is. Such a file is loaded all the same: a short one replaces the start of the image.
QString SettingsFileSizeText(const QString& path, qint64 size);

// A failed open of path as the log tells it: the timed "->Ошибка открытия", then why.
void LogOpenFailure(EventLog& log, const QString& path, const Failure& failure);

// The load step shared by the load command and the file-to-console command: choose with the
// dialog, open without sharing, read into the image. On failure (a cancelled dialog included)
// logs the timed "->Ошибка открытия" and why, and returns false with the image unchanged.
bool LoadSettingsFileInto(QFileDialog* dialog, EventLog& log, ImageBytes& image,
                          UniqueFd* keepOpen = nullptr);

// The save step: choose with the dialog (settings files or CSV tables) and write the encoded
// image, or for a name ending in ".csv" the CSV table of the shown rows. A cancelled dialog ends
// it silently; a file that cannot be written logs the timed "->Ошибка записи" and why, one that
// was written the timed " Сохранено в файл <name>". Returns the path written, or a null text.
QString SaveSettingsFileFrom(QFileDialog* dialog, EventLog& log, const ImageBytes& image,
                             ConfigDocument& shown);

} // namespace zumir
