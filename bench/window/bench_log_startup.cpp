// Start-up (window created, start-up sequence run, window shown) and SaveLog with "log.txt" of
// several sizes, each case in a child process whose peak memory (ru_maxrss) is reported.
//   bench_log_startup                      all cases: no file, 1, 10 and 50 MB
//   bench_log_startup <MB> [ansi|utf8|utf16le]
#include "app/AppSetup.h"
#include "app/Unit1.h"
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
#include <cstdio>

namespace {

// A log as years of use leave it: runs of start lines, ports, reads, writes and exits.
QByteArray MakeLog(qint64 bytes, const QString& encoding) {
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
    QByteArray unit, mark;
    if (encoding == QLatin1String("utf8")) {
        unit = text.toUtf8();
        mark = "\xEF\xBB\xBF";
    } else if (encoding == QLatin1String("utf16le")) {
        unit = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        mark = "\xFF\xFE";
    } else {
        unit = zumir::ToAnsi(text);
    }
    QByteArray out = mark;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes)
        out += unit;
    return out;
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
int RunCase(int argc, char* argv[], double megabytes, const QString& encoding) {
    const long baseKb = PeakKb();

    QApplication app(argc, argv);
    zumir::SetUpApplication();
    const long appKb = PeakKb();
    QElapsedTimer timer;
    timer.start();
    zumir::RunState state;
    zumir::LinuxSerialSystem serial;
    auto* form = new TForm1(state, serial);
    form->show();
    if (!QTest::qWaitForWindowExposed(form))
        return 1;
    const double startupMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const long startupKb = PeakKb();

    timer.restart();
    form->Log().SaveLog();
    const double saveMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const qint64 lines = form->Memo1->document()->blockCount(); // in the memo itself
    delete form;
    std::printf("%8.1f MB %-8s %10lld lines  start-up %8.1f ms  save %8.1f ms  peak %7.1f MB "
                "(app %5.1f MB, after start-up %7.1f MB, before app %5.1f MB)\n",
                megabytes, qPrintable(encoding), static_cast<long long>(lines), startupMs, saveMs,
                static_cast<double>(PeakKb()) / 1024.0, static_cast<double>(appKb) / 1024.0,
                static_cast<double>(startupKb) / 1024.0, static_cast<double>(baseKb) / 1024.0);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc >= 2)
        return RunCase(argc, argv, std::atof(argv[1]),
                       argc >= 3 ? QString::fromLatin1(argv[2]) : QStringLiteral("ansi"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    const QStringList cases = {"0", "1", "10", "50", "10 utf8", "10 utf16le"};
    std::printf("Goal: a 10 MB log adds < 500 ms to start-up; peak < 60 MB + 4 x log size.\n");
    std::fflush(stdout);
    for (const QString& c : cases) {
        const QStringList args = c.split(u' ');
        QTemporaryDir dir;
        // No serial ports: the probe must not add its own time.
        QDir(dir.path()).mkpath(QStringLiteral("config/zumir/ports"));
        QFile(dir.filePath(QStringLiteral("config/zumir/ports/placeholder")))
            .open(QIODevice::WriteOnly);
        const qint64 bytes = static_cast<qint64>(args[0].toDouble() * 1024 * 1024);
        if (bytes > 0) {
            QFile file(dir.filePath(QStringLiteral("log.txt")));
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            file.write(MakeLog(bytes, args.value(1, QStringLiteral("ansi"))));
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        child.setProcessEnvironment(env);
        child.start(self, args);
        child.waitForFinished(-1);
    }
    return 0;
}
