// Figures for the two image conversions in the real window (offscreen unless a display is given):
//   decode            DecodeImage of a full 512-row image, the count changing from 1 to 512, then
//                     a synchronous repaint of the grid (the redraw DecodeImage asks for)
//   decode (again)    the same image decoded over itself: count unchanged
//   encode            EncodeImage of the 512-row window
// Each figure is the median of many runs, with the fastest and slowest beside it.
#include "app/AppSetup.h"
#include "app/StringGrid.h"
#include "app/Unit1.h"
#include "bench/BenchSupport.h"
#include "bench/support/BenchWindow.h"
#include "bench/support/Report.h"
#include "model/ConfigImage.h"
#include "model/ImageConversions.h"
#include "model/RowTypes.h"
#include "model/RunState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using zumir::bench::Report;

// Every row used: all three types, addresses and lines spread out, names of full length.
zumir::ImageBytes FullImage() {
    using namespace zumir;
    ImageBytes image{};
    image[0] = 0x00;
    image[1] = 0x02; // 512
    for (int row = 1; row <= kRowCount; ++row) {
        image[TypeCodeOffset(row)] = static_cast<std::uint8_t>(row % 3);
        image[AddressOffset(row)] = static_cast<std::uint8_t>(row);
        image[LineCodeOffset(row)] = row % 3 == 2 ? 0 : static_cast<std::uint8_t>(row * 7);
        for (int i = 0; i < kNameSize; ++i)
            image[NameOffset(row) + i] = static_cast<std::uint8_t>(0xC0 + (row + i) % 64);
    }
    image[kControlByteOffset] = kControlByteValue;
    image[kSecondConsolePresentOffset] = 1;
    image[kButtonCountOffset] = 24;
    return image;
}

} // namespace

int main(int argc, char** argv) {
    const zumir::bench::RunLength length(argc, argv);
    zumir::bench::BenchWindow window(argc, argv);
    TForm1& form = window.Form();

    const zumir::ImageBytes full = FullImage();
    auto decodeAndPaint = [&] {
        zumir::DecodeImage(full, form.Document().RowTypes(), form.Document());
        form.StringGrid1->viewport()->repaint();
    };

    Report(
        "decode + repaint", length.Of(200, 3), [&] { form.ResetTable(); }, decodeAndPaint);
    Report(
        "decode + repaint (again)", length.Of(200, 3), [] {}, decodeAndPaint);
    zumir::ImageBytes encoded{};
    Report(
        "encode", length.Of(500, 3), [] {},
        [&] { zumir::EncodeImage(encoded, form.Document().RowTypes(), form.Document()); });
    // The button count is the one field encoding does not carry over.
    zumir::ImageBytes expected = full;
    expected[zumir::kButtonCountOffset] = 0;
    const bool same =
        std::equal(encoded.begin(), encoded.begin() + zumir::kUnusedOffset, expected.begin());
    std::printf("encode %s the decoded image\n", same ? "gives back" : "DIFFERS FROM");
    return same ? 0 : 1;
}
