// Start-up (window created, start-up sequence run, window shown) and the close sequence (its
// fixed 0.5 s pause taken off) with "log.txt" of several sizes: no file, 1, 10 and 500 MB, 10 MB
// in UTF-8 and UTF-16, one line of 50 MB. Each run is a child process (this program with the
// argument "run") whose peak memory is reported. The logs are made in a temporary folder and
// removed after.
#include "app/AppSetup.h"
#include "app/Unit1.h"
#include "bench/BenchSupport.h"
#include "log/EventLog.h"
#include "model/RunState.h"
#include "platform/AnsiCodePage.h"
#include "platform/SerialLinux.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

using zumir::bench::Median;

// A log as years of use leave it: runs of start lines, ports, reads, writes and exits. Or, for
// "oneline", a single line without a break.
QByteArray LogUnit(const QString& encoding, QByteArray& mark) {
    if (encoding == QLatin1String("oneline"))
        return QByteArray("0123456789 Ошибка пакета ");
    const QStringList run = {
        QStringLiteral("------------"),
        QStringLiteral("15.12.2026"),
        QStringLiteral("09:14:02 Вход в программу"),
        QStringLiteral("09:14:02 COM3"),
        QStringLiteral("\\\\.\\COM3"),
        QStringLiteral("09:14:07 Прочитано"),
        QStringLiteral("09:15:40 Передано"),
        QStringLiteral("09:15:41 Записано"),
        QStringLiteral("09:16:10 Ошибка открытия порта"),
        QStringLiteral("09:16:12>>ВЫХОД"),
    };
    QString text;
    for (const QString& line : run)
        text += line + QStringLiteral("\r\n");
    if (encoding == QLatin1String("utf8")) {
        mark = "\xEF\xBB\xBF";
        return text.toUtf8();
    }
    if (encoding == QLatin1String("utf16le")) {
        mark = "\xFF\xFE";
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }
    return zumir::ToAnsi(text);
}

// Writes the log a few megabytes at a time, so that a big one needs no memory of its size.
bool WriteLog(const QString& path, qint64 bytes, const QString& encoding, bool cold) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray mark;
    const QByteArray unit = LogUnit(encoding, mark);
    QByteArray chunk;
    while (chunk.size() < (4 << 20))
        chunk += unit;
    qint64 written = file.write(mark);
    while (written < bytes) {
        const qint64 n = std::min<qint64>(chunk.size(), bytes - written);
        if (file.write(chunk.constData(), n) != n)
            return false;
        written += n;
    }
    // On disk before the run: the run's first line syncs the file, which must not include
    // writing out this one.
    if (!file.flush() || ::fsync(file.handle()) != 0)
        return false;
    // "cold": out of the page cache, as after a reboot, so that every byte read comes from disk.
    if (cold)
        (void)::posix_fadvise(file.handle(), 0, 0, POSIX_FADV_DONTNEED);
    return true;
}

// The peak resident size of this process image. (ru_maxrss would carry the parent's peak across
// the exec.)
long PeakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Runs in the working directory the parent prepared.
int RunCase(int argc, char* argv[]) {
    QApplication app(argc, argv);
    zumir::SetUpApplication();
    QElapsedTimer timer;
    timer.start();
    zumir::RunState state;
    zumir::LinuxSerialSystem serial;
    auto* form = new TForm1(state, serial);
    form->show();
    if (!QTest::qWaitForWindowExposed(form))
        return 1;
    const double startupMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    // The close sequence right after the start: the exit line, the fixed pause of 0.5 s (during
    // which a check of a big earlier file goes on in the background), the save. Reported without
    // the pause.
    timer.restart();
    if (!form->FormCloseQuery())
        return 1;
    const double closeMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 - 500;
    const qint64 blocks = form->Memo1->document()->blockCount(); // in the memo itself
    delete form;
    // For the parent: start-up ms, close ms, peak MB, paragraphs in the memo.
    std::printf("%.3f %.3f %.3f %lld\n", startupMs, closeMs, static_cast<double>(PeakKb()) / 1024.0,
                static_cast<long long>(blocks));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const zumir::bench::RunLength length(argc, argv);
    if (argc >= 2)
        return RunCase(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    // The short run: every kind of file once, at 1 MB.
    const QStringList cases =
        length.Short() ? QStringList{"0", "1", "1 cold", "1 utf8", "1 utf16le", "1 oneline"}
                       : QStringList{"0",          "1",          "10",
                                     "500",        "500 cold",   "10 utf8",
                                     "10 utf16le", "50 oneline", "50 oneline cold"};
    const int runs = length.Of(5, 1);
    std::printf("Goal: start-up and close under 300 ms each, peak under 80 MB, whatever the "
                "log's size. Median (fastest) of %d runs; the close without its 0.5 s pause.\n",
                runs);
    std::fflush(stdout);
    for (const QString& c : cases) {
        const QStringList args = c.split(u' ');
        const bool cold = args.last() == QLatin1String("cold");
        const QString encoding =
            args.size() > 1 && args[1] != QLatin1String("cold") ? args[1] : QStringLiteral("ansi");
        QTemporaryDir dir;
        // No serial ports: the probe must not add its own time.
        QDir(dir.path()).mkpath(QStringLiteral("config/zumir/ports"));
        QFile(dir.filePath(QStringLiteral("config/zumir/ports/placeholder")))
            .open(QIODevice::WriteOnly);
        const QString log = dir.filePath(QStringLiteral("log.txt"));
        const qint64 bytes = static_cast<qint64>(args[0].toDouble() * 1024 * 1024);
        std::vector<double> startup, close;
        double peak = 0;
        long long blocks = 0;
        for (int run = 0; run < runs; ++run) {
            // Each run starts from the same file.
            QFile::remove(log);
            if (bytes > 0 && !WriteLog(log, bytes, encoding, cold)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(log));
                return 1;
            }
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.setWorkingDirectory(dir.path());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
            child.setProcessEnvironment(env);
            child.start(self, {QStringLiteral("run")});
            child.waitForFinished(-1);
            const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
            if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 ||
                figures.size() != 4) {
                std::fprintf(stderr, "case \"%s\", run %d: the window's start or close failed\n",
                             qPrintable(c), run + 1);
                return 1;
            }
            startup.push_back(figures[0].toDouble());
            close.push_back(figures[1].toDouble());
            peak = std::max(peak, figures[2].toDouble());
            blocks = figures[3].toLongLong();
        }
        std::printf(
            "%6.0f MB %-8s %-4s memo %5lld paragraphs  start-up %6.1f (%6.1f) ms  close %6.1f "
            "(%6.1f) ms  peak %5.1f MB\n",
            args[0].toDouble(), qPrintable(encoding), cold ? "cold" : "", blocks, Median(startup),
            *std::min_element(startup.begin(), startup.end()), Median(close),
            *std::min_element(close.begin(), close.end()), peak);
        std::fflush(stdout);
    }
    return 0;
}
