// Figures for the address table in the real window (offscreen unless a display is given):
//   reset    ResetTable (512 rows of defaults written) plus a full synchronous repaint of the grid
//   repaint  a full repaint of the grid alone
//   scroll   the 512 rows scrolled end to end one row at a time, each step painted
// Each figure is the median of many runs, with the fastest and slowest beside it.
#include "app/AppSetup.h"
#include "app/SpinEdit.h"
#include "app/StringGrid.h"
#include "app/Unit1.h"
#include "bench/BenchSupport.h"
#include "bench/support/BenchWindow.h"
#include "bench/support/Report.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using zumir::bench::Report;

} // namespace

int main(int argc, char** argv) {
    const zumir::bench::RunLength length(argc, argv);
    zumir::bench::BenchWindow window(argc, argv);
    TForm1& form = window.Form();
    zumir::StringGrid& grid = *form.StringGrid1;

    auto repaint = [&] { grid.viewport()->repaint(); };

    // From a full table with the current cell far down, so the reset also moves it.
    Report(
        "reset + repaint", length.Of(200, 3),
        [&] {
            form.Document().SetAddressCountValue(512);
            grid.verticalScrollBar()->setValue(300);
            repaint();
        },
        [&] {
            form.ResetTable();
            repaint();
        });
    Report(
        "reset + repaint (at rest)", length.Of(200, 3), [] {},
        [&] {
            form.ResetTable();
            repaint();
        });
    form.Document().SetAddressCountValue(512);
    Report(
        "repaint, 512 rows", length.Of(500, 3), [] {}, repaint);

    QScrollBar& bar = *grid.verticalScrollBar();
    Report(
        "scroll 512 rows end to end", length.Of(20, 1), [&] { bar.setValue(0); },
        [&] {
            for (int v = 1; v <= bar.maximum(); ++v) {
                bar.setValue(v);
                repaint();
            }
        });
    std::printf("(%d scroll steps per pass, %d rows on screen)\n", bar.maximum(),
                grid.VisibleRowCount());

    // A huge typed count: the rows shown are bounded, so this costs what 512 rows cost.
    Report(
        "count 99999999 + repaint", length.Of(50, 3),
        [&] { form.Document().SetAddressCountValue(1); },
        [&] {
            // Typed over the selected text, digit by digit, each digit changing the row count.
            form.SpinEdit1->setFocus();
            form.SpinEdit1->selectAll();
            for (const QChar digit : QStringLiteral("99999999")) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, QString(digit));
                QApplication::sendEvent(form.SpinEdit1, &key);
            }
            bar.setValue(bar.maximum());
            repaint();
        });
    return 0;
}
