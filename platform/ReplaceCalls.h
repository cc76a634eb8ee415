#pragma once
// The system calls under SafeReplace's one algorithm (SafeReplace.cpp): each system's file
// (SafeReplaceLinux.cpp, SafeReplaceWindows.cpp) has the calls alone, the steps around them and
// their order are written once. For platform/ only.
#include "platform/DescriptorCalls.h"

#include <QString>
#include <chrono>

// ReplaceTarget (the file a path leads to, as the system names it), OwnedFile (the owner of an
// open file: UniqueFd, UniqueHandle; not "ReplaceFile", which <windows.h> makes a macro) and
// ReplaceName (a temporary's name in the system's form).
#include "NativeReplace.h"

namespace zumir::replace {

// What path leads to, links followed where the system has them (to the last target, which need
// not exist yet): whether it exists, is a folder, and whether it is a plain file where the system
// tells before an open (else that is taken to be so until IsRegular). 0 or the errno value.
int FindTarget(const QString& path, ReplaceTarget& target);

// Opens the existing target for writing, refused as an overwrite would be (no permission,
// another program holds it without sharing). lockNow: a plain file's writers' lock is taken too,
// without waiting (EWOULDBLOCK while another holds it). 0 or the errno value.
int OpenTarget(const ReplaceTarget& target, bool lockNow, OwnedFile& held);

// Whether the open target is a plain file on a disk (no device or pipe).
bool IsRegular(const ReplaceTarget& target, const OwnedFile& held);

// A new file beside the target under the temporary name of this attempt (TemporaryName), made so
// that nothing else is written through it. 0, or the errno value; taken: the name was in use,
// the next attempt may have another.
int CreateTemporary(const ReplaceTarget& target, int attempt, OwnedFile& temp, ReplaceName& name,
                    bool& taken);

// The earlier target's mode (and owner, where the process may give it) onto the temporary,
// where the system keeps them on the file.
void TakeOverMode(const ReplaceTarget& target, const OwnedFile& temp);

// One write of up to size bytes (the system may take fewer).
DescriptorCallResult WriteSome(const OwnedFile& file, const char* data, qint64 size);

// The file's data on the disk. 0 or the errno value.
int SyncData(const OwnedFile& file);

// The target's writers' lock, waited for up to patience while others hold it for a moment (an
// append of a line). 0, or the errno value (EWOULDBLOCK: still held).
int LockWithin(const OwnedFile& held, std::chrono::milliseconds patience);

// The synced temporary takes the target's place under its name; temp is closed (and held, where
// the system renames only once the target's own file is closed). 0 or the errno value.
int PutInPlace(OwnedFile& temp, const ReplaceName& name, const ReplaceTarget& target,
               OwnedFile& held);

// A temporary that will not take the target's place: closed and removed.
void Discard(OwnedFile& temp, const ReplaceName& name);

} // namespace zumir::replace
