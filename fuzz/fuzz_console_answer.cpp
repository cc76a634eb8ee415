// A console's answer of 7000 bytes (the input, cut or padded with zeros) shown in the table and
// encoded again, as "Подключить" and then "Записать" do with it. Every address and line of the
// shown rows must go back to the console as it came.
#include "model/ConfigDocument.h"
#include "model/ConfigImage.h"
#include "model/ImageConversions.h"
#include "model/RowTypes.h"
#include "platform/Error.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zumir::ImageBytes answer{};
    std::copy_n(data, std::min<std::size_t>(size, answer.size()), answer.begin());
    zumir::RowTypeStore rowTypes{};
    zumir::ConfigDocument table;
    zumir::DecodeImage(answer, rowTypes, table);

    zumir::ImageBytes encoded = answer;
    try {
        zumir::EncodeImage(encoded, rowTypes, table);
    } catch (const zumir::Error&) {
        // A name the code page cannot hold is refused, as in the window; nothing else may be.
        return 0;
    }
    for (int row = 1; row <= table.AddressCountValue(); ++row) {
        if (encoded[zumir::AddressOffset(row)] != answer[zumir::AddressOffset(row)])
            std::abort();
        if (zumir::HasLine(rowTypes[row]) &&
            encoded[zumir::LineCodeOffset(row)] != answer[zumir::LineCodeOffset(row)])
            std::abort();
        if (encoded[zumir::TypeCodeOffset(row)] != answer[zumir::TypeCodeOffset(row)])
            std::abort();
    }
    return 0;
}
