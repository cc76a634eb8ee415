#pragma once
// Replacing a file's whole content so that a failure at any point leaves the earlier file whole.
#include <QByteArrayView>
#include <QString>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace zumir {

// Takes the next piece of the content.
using ByteSink = std::function<void(QByteArrayView)>;
// Hands the whole content to the sink, a piece at a time and in order. It may be called more
// than once (a fallback starts over) and must give the same content each time. The sink throws
// to end it when a write fails: let exceptions pass.
using ContentProducer = std::function<void(const ByteSink&)>;

struct SafeReplaceOptions {
    // A pipe or a device (behind links or not) is written into as it stands: it holds no earlier
    // content to keep and must not be replaced by a file. Without this, such a target is refused
    // (EINVAL) before it is opened.
    bool writeIntoNonRegular = false;
    // For a target that others append to while its bulk is written: the content produce gives is
    // written and synced before the target's lock is taken, so that their appends go on
    // meanwhile; then the lock is taken (waited for up to lockPatience) and held only while
    // finish adds the rest (what they appended since), for its sync and for the rename.
    ContentProducer finish{};
    std::chrono::milliseconds lockPatience{0};
};

// Writes the content to a new file beside the target (symbolic links followed to the last
// target, which need not exist yet), syncs it and renames it over the target, which keeps its
// mode (and its owner, where the process may give it). Refused when the target cannot be written
// or another program holds it without sharing (a flock; errno EWOULDBLOCK), when it is a folder
// (EISDIR), and when the folder takes no new file: the target's bytes are never written over in
// place. Returns 0 on success, else the errno value of the step that failed, with no temporary
// file left and the target as it was (unless the options had it written into). An exception from
// produce passes through in the same way.
[[nodiscard]] int SafeReplace(const QString& path, const ContentProducer& produce,
                              const SafeReplaceOptions& options = {});

// The name of the temporary file that SafeReplace writes beside a target of the given name (the
// last part of its path): "." + name + "." + pid + "-" + attempt, the name shortened and ended
// with "~" where the whole would not fit a file name of the folder's maximal length.
std::string TemporaryName(const std::string& targetName, long pid, int attempt,
                          std::size_t maxLength);

// The process whose temporary for a target named targetName the file name is, or 0 when it is
// none.
long TemporaryOwner(const std::string& name, const std::string& targetName);

// Removes the temporary files that SafeReplace left beside the target (links followed as it
// follows them) in processes that no longer run: a process killed while it saved leaves one.
// Temporaries of running processes, and every other file, stay.
void RemoveStaleTemporaries(const QString& path);

} // namespace zumir
