#include "log/EarlierLogFile.h"

#include <utility>

namespace zumir {
namespace {

// An earlier file up to this size is checked before the start goes on; a bigger one in the
// background, so that the start does not grow with it.
constexpr qint64 kCheckAtOnceBytes = 4 << 20;

} // namespace

void EarlierLogFile::StopCheck(bool onlyTheReading) {
    if (!check_.joinable())
        return;
    if (onlyTheReading)
        checkOnly_.request_stop();
    else
        check_.request_stop();
    check_.join();
    state_ = State::Checked;
}

void EarlierLogFile::Reset() {
    StopCheck(false);
    state_ = State::None;
    path_.clear();
    file_ = OpenedLogFile();
    unreadSize_ = -1;
    unreadIdentity_ = FileIdentity();
}

void EarlierLogFile::Loaded(const QString& path, OpenedLogFile file, bool appendable) {
    path_ = path;
    file_ = std::move(file);
    state_ = appendable ? State::Checked : State::Blocked;
    Check();
}

void EarlierLogFile::Unreadable(const QString& path) {
    path_ = path;
    state_ = State::Unread;
}

void EarlierLogFile::Check() {
    if (state_ == State::Blocked) {
        // Nothing may be appended before the file is written anew: done now, whatever its size.
        if (RewriteEarlierLogFile(path_, file_) == 0)
            state_ = State::Checked;
        return;
    }
    if (change_ == EarlierLogChange::LaterRun)
        return;
    if (file_.bytes->Size() <= kCheckAtOnceBytes) {
        (void)RewriteEarlierLogFile(path_, file_);
        return;
    }
    // A file made elsewhere shows in its first lines: its new file is then begun at once, and
    // the close waits for it, so that the change is made in this run.
    const bool needed = EarlierLogEndsNeedChange(file_);
    checkOnly_ = std::stop_source();
    state_ = State::Checking;
    check_ = std::jthread([path = path_, file = file_, stopCheck = checkOnly_.get_token(),
                           needed](const std::stop_token& stop) {
        (void)RewriteEarlierLogFile(path, file, stop, stopCheck, needed);
    });
}

int EarlierLogFile::MakeAppendable() {
    if (state_ != State::Blocked)
        return 0;
    if (const int error = RewriteEarlierLogFile(path_, file_))
        return error;
    state_ = State::Checked;
    return 0;
}

void EarlierLogFile::Appended(const AppendOutcome& outcome) {
    if (state_ == State::Unread && unreadSize_ < 0 && outcome.sizeBefore >= 0) {
        unreadSize_ = outcome.sizeBefore;
        unreadIdentity_ = outcome.identity;
    }
}

void EarlierLogFile::Finish() {
    StopCheck(true);
    // A big one is left to the next run's start, which checks it in the background.
    if (change_ == EarlierLogChange::LaterRun || state_ != State::Unread || unreadSize_ < 0 ||
        unreadSize_ > kCheckAtOnceBytes)
        return;
    try {
        const OpenedLogFile file = OpenLogFile(path_, unreadSize_);
        state_ = State::UnreadChecked;
        if (file.identity == unreadIdentity_)
            (void)RewriteEarlierLogFile(path_, file);
    } catch (const Error&) {
        // Still not readable: the change waits for a later close or a later run.
    }
}

} // namespace zumir
