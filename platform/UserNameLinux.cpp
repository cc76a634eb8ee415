/*
 * Looks up the real user's login name in the account database, else in the environment.
 */
#include "platform/UserName.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace zumir {

QString SystemUserName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry still gives 0, but with found null, so both are tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_name != nullptr && found->pw_name[0] != '\0')
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace zumir
