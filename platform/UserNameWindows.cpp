#include "platform/UserName.h"

#include <windows.h>

#include <array>

namespace zumir {

QString SystemUserName() {
    // UNLEN + 1 wide characters hold every user name.
    std::array<wchar_t, 257> name{};
    DWORD size = static_cast<DWORD>(name.size());
    if (GetUserNameW(name.data(), &size) != 0 && size > 1)
        return QString::fromWCharArray(name.data(), static_cast<qsizetype>(size - 1));
    return qEnvironmentVariable("USERNAME");
}

} // namespace zumir
