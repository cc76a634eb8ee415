#include "platform/SafeReplace.h"

#include "platform/ReplaceCalls.h"

#include <algorithm>
#include <cerrno>
#include <string>

namespace zumir {
namespace {

bool AllDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A failed step, carried out of the producer to the routine that cleans up.
struct WriteFailure {
    int errorNumber;
};

// The content into the file, every piece whole: a write that fails, or takes nothing, ends it.
void Produce(const OwnedFile& file, const ContentProducer& produce) {
    produce([&file](QByteArrayView piece) {
        const char* p = piece.data();
        qsizetype left = piece.size();
        while (left > 0) {
            const DescriptorCallResult written = replace::WriteSome(file, p, left);
            if (written.error == EINTR)
                continue;
            if (written.error != 0)
                throw WriteFailure{written.error};
            if (written.bytes == 0)
                throw WriteFailure{EIO};
            p += written.bytes;
            left -= written.bytes;
        }
    });
}

// The most temporary names tried beside a target before the folder is taken to be unusable.
constexpr int kMostTemporaryAttempts = 100;

} // namespace

int SafeReplace(const QString& path, const ContentProducer& produce,
                const SafeReplaceOptions& options) {
    ReplaceTarget target;
    if (const int error = replace::FindTarget(path, target))
        return error;
    if (target.exists && target.directory)
        return EISDIR;
    if (!target.regular && !options.writeIntoNonRegular)
        return EINVAL;
    // With a finishing part, the target's lock is taken only once the bulk is written.
    const bool lockLater = static_cast<bool>(options.finish);
    OwnedFile held;
    if (target.exists) {
        // Refused, as an overwrite would be, when another program holds the target or it may not
        // be written. The lock stays on the old file until the new one has taken its place.
        if (const int error = replace::OpenTarget(target, !lockLater, held))
            return error;
        if (!replace::IsRegular(target, held)) {
            // A device or a pipe is written into as it stands, when that is asked for.
            if (!options.writeIntoNonRegular)
                return EINVAL;
            try {
                Produce(held, produce);
            } catch (const WriteFailure& failure) {
                return failure.errorNumber;
            }
            return 0;
        }
    }

    OwnedFile temp;
    ReplaceName tempName;
    int created = 0;
    for (int attempt = 0; attempt <= kMostTemporaryAttempts; ++attempt) {
        bool taken = false;
        created = replace::CreateTemporary(target, attempt, temp, tempName, taken);
        if (created == 0 || !taken)
            break;
    }
    if (created != 0)
        return created;
    try {
        replace::TakeOverMode(target, temp);
        Produce(temp, produce);
        // On disk before it takes the old file's place, so that a crash leaves one or the other.
        if (const int error = replace::SyncData(temp))
            throw WriteFailure{error};
        if (lockLater) {
            if (held.IsOpen()) {
                if (const int error = replace::LockWithin(held, options.lockPatience))
                    throw WriteFailure{error};
            }
            Produce(temp, options.finish);
            if (const int error = replace::SyncData(temp))
                throw WriteFailure{error};
        }
        if (const int error = replace::PutInPlace(temp, tempName, target, held))
            throw WriteFailure{error};
        return 0;
    } catch (const WriteFailure& failure) {
        replace::Discard(temp, tempName);
        return failure.errorNumber;
    } catch (...) {
        replace::Discard(temp, tempName);
        throw;
    }
}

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
