/*
 * Runs the console simulator as a child process and follows it through its standard output and the
 * two files it is told to write. The constructor starts the process and waits for its ready line.
 * Take gathers the output into lines_, which Count and WaitFor search by prefix, while the files
 * are opened afresh at every request.
 */
#include "tests/link/ConsoleSim.h"

#include <QDeadlineTimer>
#include <QFile>

namespace zumir::test {

ConsoleSim::ConsoleSim(const QString& portsDir, int port, const QString& dir,
                       const QStringList& options)
    : recordPath_(dir + QStringLiteral("/sim%1.rec").arg(port)),
      savePath_(dir + QStringLiteral("/sim%1.zmr").arg(port)) {
    QStringList args = {QStringLiteral("--port"),      QString::number(port),
                        QStringLiteral("--ports-dir"), portsDir,
                        QStringLiteral("--record"),    recordPath_,
                        QStringLiteral("--save"),      savePath_};
    args += options;
    // The simulator appends to its record: what an earlier one of this port left is no part of
    // this one's.
    QFile::remove(recordPath_);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(ZUMIR_CONSOLE_SIM), args);
    // Stays false when the process does not start within 5 s, or ends or stays silent before the
    // ready line.
    ready_ = process_.waitForStarted(5000) && WaitFor(QStringLiteral("ready"));
}

ConsoleSim::~ConsoleSim() {
    Stop();
}

void ConsoleSim::Stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    // A simulator that has not ended 5 s after the polite request is killed.
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void ConsoleSim::Take() {
    // What the simulator has printed but the process object has not yet taken in.
    while (process_.waitForReadyRead(0)) {
    }
    // An unfinished line waits here for its end: "rea" and then "dy\n" become one line. Decoding
    // whole lines only also keeps a UTF-8 character split between two reads intact.
    partial_ += process_.readAllStandardOutput();
    qsizetype end;
    while ((end = partial_.indexOf('\n')) >= 0) {
        lines_ << QString::fromUtf8(partial_.left(end));
        partial_.remove(0, end + 1);
    }
}

int ConsoleSim::Count(const QString& text) {
    Take();
    int count = 0;
    for (const QString& line : lines_)
        count += line.startsWith(text) ? 1 : 0;
    return count;
}

bool ConsoleSim::WaitFor(const QString& text, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // lines_ is never cleared, so a line printed before the call satisfies the wait at once.
    while (Count(text) == 0) {
        // The last count picks up what was printed just before the process ended or the time ran
        // out.
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
            return Count(text) > 0;
        // The floor of 1 ms keeps the argument from being negative, which Qt takes as a wait
        // without limit.
        process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

// A record that cannot be opened and an empty one both come back as an empty array.
QByteArray ConsoleSim::Received() const {
    QFile file(recordPath_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ConsoleSim::SavedImage() const {
    QFile file(savePath_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace zumir::test
