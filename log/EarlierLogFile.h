#pragma once
// The log file as it was before this run: the one change it may need (its breaks made CR LF,
// written anew through SafeReplace) and the background check that decides it for a big file.
#include "log/LogFile.h"

#include <QString>
#include <stop_token>
#include <thread>

namespace zumir {

// Who writes anew an earlier file whose breaks are not CR LF.
enum class EarlierLogChange {
    // This run: at once when it is small, else in the background (the window).
    ThisRun,
    // A later run: a short run (the command-line tool) never waits for it. Only a file that
    // nothing can be appended to before it is written anew (UTF-16 cut short) is done at once.
    LaterRun,
};

// The earlier "log.txt" of one start of the log. It owns the background check; EventLog asks it
// before each append and tells it what each append found.
class EarlierLogFile {
public:
    enum class State {
        // No earlier file (or none since the last Reset).
        None,
        // Loaded; UTF-16 cut short in its last character: nothing can be appended until it is
        // written anew.
        Blocked,
        // Loaded; read and written anew where needed on a thread of its own.
        Checking,
        // Loaded; checked (and written anew where needed), or left to a later run.
        Checked,
        // It existed at start but could not be read: its text is not in the view, and this run's
        // lines go after it. Checked at the close once the first of them is in (its size then
        // known), when it is small.
        Unread,
        // Not read at start, and checked since.
        UnreadChecked,
    };

    explicit EarlierLogFile(EarlierLogChange change) : change_(change) {}
    // A check under way is stopped (a new file it writes is given up) with its thread.
    ~EarlierLogFile() = default;
    EarlierLogFile(const EarlierLogFile&) = delete;
    EarlierLogFile& operator=(const EarlierLogFile&) = delete;

    State CurrentState() const { return state_; }
    // Its text is not in the view (Unread, UnreadChecked).
    bool TextUnread() const { return state_ == State::Unread || state_ == State::UnreadChecked; }
    // For an unread file: its size before this run's first append, -1 while none was made.
    qint64 UnreadSize() const { return unreadSize_; }

    // Back to None for a new start, after stopping a check under way.
    void Reset();
    // The file at path as loaded at start: checked, at once when it is small or blocks appends,
    // else in the background.
    void Loaded(const QString& path, OpenedLogFile file, bool appendable);
    // The file at path existed at start but could not be read.
    void Unreadable(const QString& path);

    // Before an append: a blocked file is written anew first. 0, or the errno value that keeps
    // appends out for now.
    int MakeAppendable();
    // After an append to the file: an unread file learns the size it had before this run's lines.
    void Appended(const AppendOutcome& outcome);

    // At the close, first: a check still reading a big file is left to a later run's start, so
    // that the close does not grow with the file; a new file already being written is finished.
    void StopReading() { StopCheck(true); }
    // At the close, once this run's lines are in the file: an unread file that is small is
    // checked now (a big one is left to the next start, which checks it in the background).
    void Finish();

private:
    void Check();
    void StopCheck(bool onlyTheReading);

    EarlierLogChange change_;
    State state_ = State::None;
    // "log.txt" of the start.
    QString path_;
    // The file as loaded (Blocked, Checking, Checked).
    OpenedLogFile file_;
    // Unread: the size before this run's first line, and which file had it.
    qint64 unreadSize_ = -1;
    FileIdentity unreadIdentity_;
    // Ends the background check's reading (not a new file it writes) at the close.
    std::stop_source checkOnly_;
    std::jthread check_;
};

} // namespace zumir
