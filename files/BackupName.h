#pragma once
// The names of the backups kept of console reads: "YYYY-MM-DD_HH-MM-SS_COMn.zmr", the time of
// the read, with "-2", "-3", ... before the extension for further reads in the same second.
#include <QDateTime>
#include <QString>

namespace zumir {

// The name of the backup of port n read at `when`; sequence 1 is the plain name, 2 and up get
// "-2", "-3", ...
QString BackupFileName(int port, const QDateTime& when, int sequence = 1);

// Takes the first backup name in folder that no file has yet by creating it empty (so that no
// other read takes it meanwhile) and returns its path; empty, with errno set, when no file can be
// created there. The caller writes the content over it, or removes it.
QString ClaimBackupPath(const QString& folder, int port, const QDateTime& when);

} // namespace zumir
