#pragma once
// The file "log.txt" itself: its bytes as loaded, lines appended under a short lock, and the one
// change an earlier file may need. Nothing here writes over bytes already in the file.
#include "log/LogText.h"
#include "platform/Error.h"
#include "platform/FileAccess.h"

#include <QStringView>
#include <memory>
#include <stop_token>
#include <string>

namespace zumir {

// The error box's text for a failed step on a file: what failed, the file's name and the
// system's reason.
Error FileError(const char* what, const QString& name, int errorNumber);
// The same for "log.txt": opening, reading and writing it.
[[noreturn]] void FailLogOpen(int errorNumber);
[[noreturn]] void FailLogRead(int errorNumber);
[[noreturn]] void FailLogWrite(int errorNumber);

// The bytes an open log file had when it was opened. Later appends lie beyond them, and a file
// written anew takes the name but not this file, so they never change.
class FileLogBytes : public LogBytes {
public:
    FileLogBytes(UniqueFd fd, qint64 size) : fd_(std::move(fd)), size_(size) {}
    qint64 Size() const override { return size_; }
    QByteArray Read(qint64 at, qint64 size) const override;
    // Hands the bytes from `at` to the file's present end to sink.
    void ReadToEnd(qint64 at, const std::function<void(QByteArrayView)>& sink) const;

private:
    UniqueFd fd_;
    qint64 size_;
};

struct OpenedLogFile {
    std::shared_ptr<const FileLogBytes> bytes;
    FileIdentity identity;
};

// Opens the log file for reading: its bytes as they are now, or only the first `size` of them.
// Refused, as a file held without sharing is, when another program keeps a lock on it longer
// than an append takes. Throws Error.
OpenedLogFile OpenLogFile(const QString& path, qint64 size = -1);

struct AppendOutcome {
    // 0, or the errno value of the step that failed; then nothing was added.
    int error = 0;
    // The file's encoding: a new file's is the one asked for, an existing file's its mark's.
    LogEncoding encoding = LogEncoding::Ansi;
    // A regular file's length before the append, and which file it was.
    qint64 sizeBefore = -1;
    FileIdentity identity;
};

// Appends text (lines with their CR LF, as the view took them) to the file at path in the file's
// encoding, the mark first when the file is new or empty, and syncs it; a write that fails
// part-way is taken back. beginsLine: the text's first line begins a line of its own, so a file
// that ends inside a line gets a break first. Takes the file's lock for the append only, and
// waits for it briefly. A pipe or a device is written into as it stands.
AppendOutcome AppendToLogFile(const QString& path, QStringView text, bool beginsLine,
                              LogEncoding encoding);

// Where the earlier file's bytes are not what writing its text gives (lone CR or LF breaks, bytes
// that are no UTF-8, a cut-short last character), writes the file anew through SafeReplace: its
// text with CR LF breaks, then the bytes appended since as they are. The text goes to the new
// file without the file's lock, so that appends go on meanwhile; the lock is taken only for the
// bytes appended since and the rename. Nothing is done when the file at path is no longer the
// one loaded, or when stop is requested; stopCheck ends only the reading that decides, and lets
// a new file that is being written be finished. needed: the change is known to be needed, and no
// reading decides. A path that is a symbolic link or not a regular file of this user keeps its
// bytes (EPERM when they needed the change). Returns 0, or the errno value that stopped the new
// file (the file then stays as it was).
int RewriteEarlierLogFile(const QString& path, const OpenedLogFile& file,
                          const std::stop_token& stop = {}, const std::stop_token& stopCheck = {},
                          bool needed = false);

// A look of bounded cost at the earlier file: its first and its last piece of about a megabyte,
// where a file made elsewhere (LF breaks throughout) shows at once. True when either is not what
// writing its text gives or the body ends inside a character; false too when the bytes cannot be
// read.
bool EarlierLogEndsNeedChange(const OpenedLogFile& file);

} // namespace zumir
