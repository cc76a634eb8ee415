/*
 * Pure string work on temporary file names: TemporaryName builds one, and TemporaryOwner takes one
 * apart from its end to get the pid back. The two must change together, or leftover files are no
 * longer recognised.
 */
#include "platform/SafeReplace.h"

#include <algorithm>
#include <string>

namespace zumir {
namespace {

bool AllDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

long TemporaryOwner(const std::string& name, const std::string& targetName) {
    // "." + name part + "." + pid + "-" + attempt.
    const size_t dash = name.rfind('-');
    if (name.size() < 2 || name[0] != '.' || dash == std::string::npos ||
        !AllDigits(name.substr(dash + 1)))
        return 0;
    // Searched backwards from the dash, so dots in the target's name stay in its part:
    // ".a.txt.12-0" gives "a.txt" and "12".
    const size_t dot = name.rfind('.', dash);
    if (dot == std::string::npos || dot == 0)
        return 0;
    const std::string pid = name.substr(dot + 1, dash - dot - 1);
    // Nine digits at most keep std::stol below from overflowing a 32-bit long.
    if (!AllDigits(pid) || pid.size() > 9)
        return 0;
    const std::string part = name.substr(1, dot - 1);
    const bool whole = part == targetName;
    // Shortened: a beginning of the name and "~", made only where the whole did not fit.
    const std::string kept = part.empty() ? std::string() : part.substr(0, part.size() - 1);
    const bool shortened = !part.empty() && part.back() == '~' && targetName.size() > kept.size() &&
                           targetName.compare(0, kept.size(), kept) == 0;
    return whole || shortened ? std::stol(pid) : 0;
}

std::string TemporaryName(const std::string& targetName, long pid, int attempt,
                          std::size_t maxLength) {
    const std::string suffix = "." + std::to_string(pid) + "-" + std::to_string(attempt);
    // With maxLength 12, "report.txt" and ".12-0" need 16 bytes, so 5 are kept: ".repor~.12-0".
    if (1 + targetName.size() + suffix.size() <= maxLength)
        return "." + targetName + suffix;
    // Keep the beginning, whole characters of UTF-8 only, and mark the cut.
    size_t keep = maxLength > suffix.size() + 2 ? maxLength - suffix.size() - 2 : 0;
    keep = std::min(keep, targetName.size());
    // Steps back while the first dropped byte is a UTF-8 continuation byte (10xxxxxx).
    while (keep > 0 && (static_cast<unsigned char>(targetName[keep]) & 0xC0) == 0x80)
        --keep;
    return "." + targetName.substr(0, keep) + "~" + suffix;
}

} // namespace zumir
