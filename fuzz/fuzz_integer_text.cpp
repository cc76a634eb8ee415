// The table's text-to-integer rule on any text: an accepted text gives a value whose decimal form
// is accepted again with the same value, and the throwing form agrees with the optional one.
#include "model/IntegerText.h"
#include "platform/Error.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<std::int32_t> value = zumir::TryStrToInt(text);
    bool thrown = false;
    try {
        if (zumir::StrToInt(text) != value.value_or(0))
            std::abort();
    } catch (const zumir::Error&) {
        thrown = true;
    }
    if (thrown == value.has_value())
        std::abort();
    if (value && zumir::TryStrToInt(QString::number(*value)) != value)
        std::abort();
    return 0;
}
