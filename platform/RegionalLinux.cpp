#include "platform/Regional.h"

#include <clocale>
#include <ctime>

namespace zumir {
namespace {

QString FormatNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    // strftime writes in the locale's character set; Qt decodes the same one.
    return QString::fromLocal8Bit(buffer, static_cast<qsizetype>(n));
}

} // namespace

void UseRegionalFormats() {
    std::setlocale(LC_ALL, "");
}

QString TimeText() {
    return FormatNow("%X");
}
QString DateText() {
    return FormatNow("%x");
}

} // namespace zumir
