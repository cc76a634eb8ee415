#pragma once
// The dialog step of the settings file commands, and the log lines of their failures.
#include "model/ConfigImage.h"
#include "model/TableWindow.h"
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

// The load step shared by the load command and the file-to-console command: choose with the
// dialog, open without sharing, read into the image. On failure (a cancelled dialog included)
// logs the timed "->Ошибка открытия" and returns false with the image unchanged.
bool LoadSettingsFileInto(QFileDialog* dialog, EventLog& log, ImageBytes& image,
                          UniqueFd* keepOpen = nullptr);

// The save step: choose with the dialog (settings files or CSV tables) and write the encoded
// image, or for a name ending in ".csv" the CSV table of the shown rows. A cancelled dialog ends
// it silently; a file that cannot be written logs the timed "->Ошибка записи". Returns true when
// the file was written.
bool SaveSettingsFileFrom(QFileDialog* dialog, EventLog& log, const ImageBytes& image,
                          TableWindow& shown);

} // namespace zumir
