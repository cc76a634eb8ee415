// The window's memory over a day of reads: "Подключить" pressed again and again against a console
// that answers at once, its configuration alternating between two full tables of 512 rows, so
// that every read replaces the whole table and becomes a step of the undo history. Prints the
// resident memory at start and every few reads, and the undo steps kept at the end.
//   bench_read_memory           260 reads
//   bench_read_memory --short   20 reads, for a quick look
// Figures only; nothing passes or fails.
#include "app/AppSetup.h"
#include "app/TableUndo.h"
#include "app/Unit1.h"
#include "bench/support/BenchWindow.h"
#include "model/ConfigImage.h"
#include "model/RunState.h"
#include "platform/AnsiCodePage.h"
#include "platform/SerialDevice.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QUndoStack>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>

namespace {

// The resident memory of this process in megabytes (VmRSS).
double ResidentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

// A console's configuration of 512 rows, every field of them set from the table's name.
zumir::ImageBytes FullTable(const QString& name, int seed) {
    zumir::ImageBytes image{};
    image[zumir::kAddressCountOffset] = zumir::kRowCount & 0xFF;
    image[zumir::kAddressCountOffset + 1] = zumir::kRowCount >> 8;
    for (int row = 1; row <= zumir::kRowCount; ++row) {
        const auto type = static_cast<std::uint8_t>((row + seed) % 3);
        image[static_cast<std::size_t>(zumir::TypeCodeOffset(row))] = type;
        image[static_cast<std::size_t>(zumir::AddressOffset(row))] =
            static_cast<std::uint8_t>((row + seed) % 256);
        image[static_cast<std::size_t>(zumir::LineCodeOffset(row))] =
            type <= 1 ? static_cast<std::uint8_t>((row * 7 + seed) % 256) : 0;
        const QByteArray text =
            zumir::ToAnsi(QStringLiteral("%1%2").arg(name).arg(row)).left(zumir::kNameSize);
        std::copy(text.begin(), text.end(), image.begin() + zumir::NameOffset(row));
    }
    image[zumir::kControlByteOffset] = zumir::kControlByteValue;
    image[zumir::kSecondConsolePresentOffset] = 1;
    image[zumir::kButtonCountOffset] = 12;
    return image;
}

// A console that answers each read command at once with the next of its configurations.
class InstantConsole : public zumir::SerialDevice {
public:
    InstantConsole(const zumir::ImageBytes& first, const zumir::ImageBytes& second, int& reads)
        : first_(first), second_(second), reads_(reads) {}
    bool GetLineSettings(zumir::LineSettings&) override { return true; }
    bool SetLineSettings(const zumir::LineSettings&) override { return true; }
    bool GetTimeouts(zumir::CommTimeouts& t) override {
        t = timeouts_;
        return true;
    }
    bool SetTimeouts(const zumir::CommTimeouts& t) override {
        timeouts_ = t;
        return true;
    }
    std::size_t Read(std::uint8_t* buffer, std::size_t n,
                     zumir::TransferControl& control) override {
        const std::size_t count = std::min(n, pending_.size());
        std::copy_n(pending_.begin(), count, buffer);
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
        control.SetProgress(count);
        return count;
    }
    bool Write(const std::uint8_t* data, std::size_t n, std::uint64_t&,
               zumir::TransferControl& control) override {
        if (n == 1 && data[0] == 0x33) {
            const zumir::ImageBytes& answer = reads_++ % 2 == 0 ? first_ : second_;
            pending_.insert(pending_.end(), answer.begin(), answer.end());
        }
        control.SetProgress(n);
        return true;
    }
    void DiscardInput() override { pending_.clear(); }
    void Close() override {}

private:
    const zumir::ImageBytes& first_;
    const zumir::ImageBytes& second_;
    int& reads_;
    zumir::CommTimeouts timeouts_{};
    std::deque<std::uint8_t> pending_;
};

class InstantConsoles : public zumir::SerialSystem {
public:
    InstantConsoles()
        : first_(FullTable(QStringLiteral("Пост"), 0)),
          second_(FullTable(QStringLiteral("Зал"), 1)) {}
    std::unique_ptr<zumir::SerialDevice> Open(const QString&, zumir::OpenError*) override {
        return std::make_unique<InstantConsole>(first_, second_, reads_);
    }
    int Reads() const { return reads_; }

private:
    zumir::ImageBytes first_;
    zumir::ImageBytes second_;
    int reads_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--short") == 0;
    const int reads = quick ? 20 : 260;
    zumir::bench::BenchEnvironment environment;
    QApplication app(argc, argv);
    zumir::SetUpApplication();
    InstantConsoles consoles;
    zumir::RunState state;
    TForm1 form(state, consoles);
    form.show();
    QApplication::processEvents();
    form.ComboBox1->setCurrentIndex(0);
    std::printf("memory at start: %.1f MB\n", ResidentMegabytes());
    const int every = quick ? 5 : 20;
    for (int read = 1; read <= reads; ++read) {
        form.Button5Click();
        QApplication::processEvents();
        if (read % every == 0 || read == reads)
            std::printf("memory after %3d reads: %.1f MB (%d undo steps)\n", read,
                        ResidentMegabytes(), form.TableHistory().Stack().count());
    }
    std::printf("reads answered: %d\n", consoles.Reads());
    return 0;
}
