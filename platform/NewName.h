#pragma once
// A finished file given its lasting name, never in the place of another file: a backup that is
// written under a temporary name first exists under its own name whole or not at all.
#include <QString>

namespace zumir {

// Renames the file at from to to, failing with EEXIST when anything has the name to already (a
// file, a folder, a link to nothing); nothing is ever replaced. Where the file system can neither
// rename without replacing nor give a file a second name, the errno value says so (ENOTSUP,
// EPERM, EINVAL, ...) and from is left where it was. 0 on success.
[[nodiscard]] int RenameToNewName(const QString& from, const QString& to);

} // namespace zumir
