#pragma once
// Backups of console reads: each image a console answered with, kept as a settings file of its
// own, so that the configuration a console held before any write can be put back.
#include "model/ConfigImage.h"
#include "platform/Outcome.h"

#include <QDateTime>
#include <QString>

namespace zumir {

// The folder of the backups, beside "log.txt" in the working directory.
inline const QString kBackupFolderName = QStringLiteral("backups");

// The word after the port in the name of an image that a write sent, kept beside the backups.
inline const QString kWrittenImageWord = QStringLiteral("_запись");

// The backup's file name for a read from COM<portNumber> at the given local time:
// "YYYY-MM-DD_HH-MM-SS_COMn.zmr", and for the copy-th file of that second "-copy" before the
// extension (copy 1 has none). word, when given, follows the port ("_COM3_запись.zmr").
QString BackupFileName(const QDateTime& at, int portNumber, int copy = 1, const QString& word = {});

// Writes the 7000 bytes of the image into a new file in folder (made whole when missing), named by
// BackupFileName; when that name is taken, the next copy number is tried, so no file is ever
// replaced. The bytes go to a hidden temporary file beside it first (SafeReplace's name for the
// first name, so that RemoveStaleSaveTemporaries finds it after a kill), which is synced and only
// then renamed into the first free name: a backup exists whole or not at all, also when the
// process is killed. A temporary that could not be written whole is removed again. The value is
// the file's path; a failure has the errno value of the step that failed. word: as for
// BackupFileName (kWrittenImageWord for the image a write sent).
Outcome<QString> WriteReadBackup(const QString& folder, const ImageBytes& image, int portNumber,
                                 const QDateTime& at, const QString& word = {});

} // namespace zumir
