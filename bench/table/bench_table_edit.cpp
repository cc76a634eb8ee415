// Figures for the table as an editor in the real window (offscreen unless a display is given):
//   paste 512 rows   a block of 512 rows pasted at row 1 (checked, written, one undo step)
//   undo paste       that step undone
//   scroll frame     one row scrolled and the grid repainted, with 512 rows shown
//   memory           the process's resident memory with 512 rows after 1000 steps (the
//                    history keeps TableUndo::kMostSteps of them)
// Each time is the median of many runs, with the fastest and slowest beside it.
#include "app/StringGrid.h"
#include "app/TableUndo.h"
#include "app/Unit1.h"
#include "bench/BenchSupport.h"
#include "bench/support/BenchWindow.h"
#include "bench/support/Report.h"
#include "model/CellStore.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QScrollBar>
#include <QUndoStack>
#include <cstdio>

namespace {

using zumir::bench::Report;

using zumir::bench::ResidentMegabytes;

QString Block(int rows, const QString& name) {
    const QString types[] = {QStringLiteral("Блок связи"), QStringLiteral("Блок усиления"),
                             QStringLiteral("Цифр. АУ")};
    QString text;
    for (int row = 1; row <= rows; ++row)
        text += QStringLiteral("%1\t%2\t%3\t%4%5\r\n")
                    .arg(types[row % 3])
                    .arg(row % 256)
                    .arg(row % 3 == 2 ? QString() : QString::number(row % 256 + 1))
                    .arg(name)
                    .arg(row % 1000);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const zumir::bench::RunLength length(argc, argv);
    zumir::bench::BenchWindow window(argc, argv);
    TForm1& form = window.Form();
    zumir::StringGrid& grid = *form.StringGrid1;
    std::printf("memory at start: %.1f MB\n", ResidentMegabytes());

    const QString full = Block(512, QStringLiteral("Пост"));
    const QString other = Block(512, QStringLiteral("Зал"));
    bool flip = false;
    auto toRowOne = [&] {
        form.ResetTable();
        grid.ShowCell(zumir::kTypeColumn, 1);
        QGuiApplication::clipboard()->setText(flip ? full : other);
        flip = !flip;
    };
    Report("paste 512 rows", length.Of(50, 3), toRowOne, [&] { form.PasteActionExecute(); });
    Report(
        "undo paste of 512 rows", length.Of(50, 3),
        [&] {
            toRowOne();
            form.PasteActionExecute();
        },
        [&] { form.UndoActionExecute(); });
    Report(
        "redo paste of 512 rows", length.Of(50, 3), [&] { form.UndoActionExecute(); },
        [&] { form.RedoActionExecute(); });

    form.Document().SetAddressCountValue(512);
    QScrollBar& bar = *grid.verticalScrollBar();
    bar.setValue(0);
    grid.viewport()->repaint();
    Report(
        "scroll frame, 512 rows", length.Of(2000, 20),
        [&] {
            if (bar.value() >= bar.maximum())
                bar.setValue(0);
        },
        [&] {
            bar.setValue(bar.value() + 1);
            grid.viewport()->repaint();
        });
    Report(
        "full repaint, 512 rows", length.Of(500, 3), [] {}, [&] { grid.viewport()->repaint(); });

    // 1000 steps (200 in the short run): mostly typed cells, and every 100th a paste of all 512
    // rows, the largest step but a load's.
    form.TableHistory().Stack().clear();
    form.Document().SetAddressCountValue(512);
    const int steps = length.Of(1000, 200);
    for (int step = 0; step < steps; ++step) {
        if (step % 100 == 99) {
            grid.ShowCell(zumir::kTypeColumn, 1);
            QGuiApplication::clipboard()->setText(step % 200 == 99 ? full : other);
            form.PasteActionExecute();
        } else {
            const int row = step % 512 + 1;
            const QString before = form.Document().Cells().Text(zumir::kNameColumn, row);
            const QString after = QStringLiteral("Имя %1").arg(step);
            form.Document().Cells().SetText(zumir::kNameColumn, row, after);
            form.TableHistory().RecordCell(zumir::kNameColumn, row, before, after);
        }
    }
    QApplication::processEvents();
    std::printf("memory with 512 rows and %d undo steps: %.1f MB\n",
                form.TableHistory().Stack().count(), ResidentMegabytes());
    return 0;
}
