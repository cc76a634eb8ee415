// The differences window opened over 512 changed rows (each row's type, address, line and name,
// and the count: 2049 lines): the differences found, and the window made, shown and painted
// whole. The figures are printed; nothing is judged on time.
#include "app/DifferencesDialog.h"
#include "bench/BenchSupport.h"
#include "bench/support/Report.h"
#include "model/ConfigDifferences.h"
#include "model/ConfigImage.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <memory>

namespace {

// Two configurations that differ in every field of all 512 rows.
void MakeImages(zumir::Configuration& console, zumir::Configuration& table) {
    using namespace zumir;
    // The count is stored low byte first: 512 gives 0 and 2.
    for (ImageBytes* image : {&console.image, &table.image}) {
        (*image)[kAddressCountOffset] = 512 & 0xFF;
        (*image)[kAddressCountOffset + 1] = 512 >> 8;
        (*image)[kControlByteOffset] = kControlByteValue;
    }
    // Replaces the 512 just set with 1 + 1 * 256, so the count differs too and adds the one line
    // beyond 4 * 512 = 2048.
    console.image[kAddressCountOffset] = 1;
    console.image[kAddressCountOffset + 1] = 1; // 257 rows
    for (int row = 1; row <= 512; ++row) {
        console.image[TypeCodeOffset(row)] = 0;
        table.image[TypeCodeOffset(row)] = 1;
        // The cast wraps at 256, yet the two stay one apart: row 255 gives 255 and 0, row 256
        // gives 0 and 1.
        console.image[AddressOffset(row)] = static_cast<std::uint8_t>(row);
        table.image[AddressOffset(row)] = static_cast<std::uint8_t>(row + 1);
        // Kept to 0-199 and 1-200, so neither wraps: row 200 gives 0 and 1.
        console.image[LineCodeOffset(row)] = static_cast<std::uint8_t>(row % 200);
        table.image[LineCodeOffset(row)] = static_cast<std::uint8_t>(row % 200 + 1);
        const auto name = static_cast<std::size_t>(NameOffset(row));
        for (int i = 0; i < kNameSize; ++i) {
            const auto at = name + static_cast<std::size_t>(i);
            // Console bytes stay in 0xC0-0xDF and table bytes in 0xE0-0xFF, 0x20 apart at each
            // place: row 1 starts with 0xC1 against 0xE1.
            console.image[at] = static_cast<std::uint8_t>(0xC0 + (row + i) % 32);
            table.image[at] = static_cast<std::uint8_t>(0xE0 + (row + i) % 32);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const zumir::bench::RunLength length(argc, argv);
    QApplication app(argc, argv);
    const int runs = length.Of(30, 3);

    zumir::Configuration console;
    zumir::Configuration table;
    MakeImages(console, table);
    const std::vector<zumir::DiffChange> changes =
        zumir::DiffChanges(console, table, zumir::DiffScope::Console);
    std::printf("changed rows: 512, lines: %zu\n", changes.size());

    // Exposed before the timing starts, so the parent's own first showing is not counted.
    QWidget parent;
    parent.resize(640, 480);
    parent.show();
    if (!QTest::qWaitForWindowExposed(&parent))
        return 1;

    zumir::bench::Report(
        "differences found", runs, [] {},
        [&] {
            const std::vector<zumir::DiffChange> found =
                zumir::DiffChanges(console, table, zumir::DiffScope::Console);
            // Ends the program with status 1 if a run finds another number of lines than the first
            // call did.
            if (found.size() != changes.size())
                std::exit(1);
        });

    // Declared after parent and so destroyed before it: the dialog is gone by the time the parent
    // deletes its children, and is not deleted twice.
    std::unique_ptr<zumir::DifferencesDialog> dialog;
    bool shownWhole = true;
    zumir::bench::Report(
        "window opened and painted", runs, [&] { dialog.reset(); },
        [&] {
            dialog = std::make_unique<zumir::DifferencesDialog>(
                zumir::DifferencesDialog::Use::Write, zumir::DifferencesDialog::WriteTitle(),
                QStringLiteral("Пульт сейчас → после записи"),
                zumir::DifferencesDialog::NoChangeText(), changes, &parent);
            dialog->show();
            // The wait stands left of && so that it still runs after an earlier failure, which
            // shownWhole then keeps.
            shownWhole = QTest::qWaitForWindowExposed(dialog.get()) && shownWhole;
            dialog->repaint();
        });
    // Looks at the last run's dialog, still alive because only the untimed step before a run
    // resets it.
    if (!shownWhole || dialog->List()->count() != static_cast<int>(changes.size())) {
        std::fprintf(stderr, "the window did not show every line\n");
        return 1;
    }
    std::printf("goal: the window open in under 50 ms\n");
    return 0;
}
