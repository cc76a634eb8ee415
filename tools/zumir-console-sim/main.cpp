// zumir-console-sim: a stand-in for the console on a pseudo-terminal. It links the terminal into
// the ports folder as COMn, answers the read command 0x33 with an image and takes the write
// command 0x05 with its 7000 bytes, sending at the pace of a real 115200 8N1 line. Like a
// console it keeps what it is written: later reads answer with it, its own button count kept.
#include "SampleImage.h"

#include "model/ConfigImage.h"
#include "platform/SerialLinux.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// 115200 baud, 10 bit times a byte (start, 8 data, stop).
constexpr double kBytesPerSecond = 115200.0 / 10.0;
constexpr std::uint8_t kStrayByte = 0xA5;

// The command bytes the program sends; every other byte is taken as stray.
enum class Command : std::uint8_t { Read = 0x33, Write = 0x05 };

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

void Say(const char* format, auto... args) {
    std::printf(format, args...);
    std::printf("\n");
    std::fflush(stdout);
}

timespec Now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

double Seconds(const timespec& from, const timespec& to) {
    return static_cast<double>(to.tv_sec - from.tv_sec) +
           static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e9;
}

void SleepUntil(timespec t) {
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR && !g_stop) {
    }
}

timespec After(timespec t, double seconds) {
    const long long ns = static_cast<long long>(seconds * 1e9);
    t.tv_sec += static_cast<time_t>(ns / 1000000000LL);
    t.tv_nsec += static_cast<long>(ns % 1000000000LL);
    if (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    return t;
}

struct Options {
    int port = 1;
    QString portsDir;
    QString save;
    QString record;
    bool noAnswer = false;
    int shortAnswer = -1;
    bool badControl = false;
    int pieces = -1;
    int pauseMs = 300;
    int stray = 0;
    int extra = 0;
    int hangUpAfter = -1;
    bool hold = false;
    bool fast = false;
    int storeMs = 0;
    bool storeFault = false;
    bool silentAfterWrite = false;
};

class Console {
public:
    Console(const Options& options, const zumir::ImageBytes& image)
        : options_(options), image_(image) {}

    ~Console() {
        if (!link_.isEmpty())
            ::unlink(QFile::encodeName(link_).constData());
        // The folders this run made go again, innermost first, as long as nothing else has
        // been put into them meanwhile (rmdir refuses a folder that is not empty).
        for (const QString& folder : madeFolders_)
            if (::rmdir(QFile::encodeName(folder).constData()) != 0 && errno != ENOENT)
                break;
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
        if (record_ >= 0)
            ::close(record_);
    }

    bool Start() {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
            std::perror("openpty");
            return false;
        }
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
        // Raw from the start, so nothing the program sends is echoed back before it sets the
        // line up itself. The simulator keeps the slave open so that the terminal lives on
        // between the program's opens.
        termios t{};
        ::tcgetattr(slave_, &t);
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B115200);
        ::cfsetospeed(&t, B115200);
        ::tcsetattr(slave_, TCSANOW, &t);
        if (options_.hold) {
            // Another program that holds the port the way this one does.
            ::flock(slave_, LOCK_EX | LOCK_NB);
            ::ioctl(slave_, TIOCEXCL);
        }
        if (!options_.record.isEmpty()) {
            record_ = ::open(QFile::encodeName(options_.record).constData(),
                             O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (record_ < 0) {
                std::fprintf(stderr, "zumir-console-sim: cannot open --record %s: %s\n",
                             qPrintable(options_.record), std::strerror(errno));
                return false;
            }
        }
        for (QString folder = QDir::cleanPath(QDir(options_.portsDir).absolutePath());
             !QFileInfo::exists(folder) && !QDir(folder).isRoot();
             folder = QFileInfo(folder).path())
            madeFolders_.append(folder);
        if (!QDir().mkpath(options_.portsDir)) {
            std::fprintf(stderr, "cannot make the ports folder %s\n",
                         qPrintable(options_.portsDir));
            return false;
        }
        const QString link = options_.portsDir + QStringLiteral("/COM%1").arg(options_.port);
        const QFileInfo existing(link);
        if (existing.isSymLink() && !existing.exists())
            QFile::remove(link); // a link left by a simulator that was killed
        if (::symlink(name, QFile::encodeName(link).constData()) != 0) {
            std::fprintf(stderr, "cannot link %s: %s\n", qPrintable(link), std::strerror(errno));
            return false;
        }
        link_ = link;
        terminal_ = QString::fromLocal8Bit(name);
        Say("ready COM%d %s %s", options_.port, name, qPrintable(link));
        return true;
    }

    int Run() {
        while (!g_stop) {
            pollfd p{master_, POLLIN, 0};
            const int ready = ::poll(&p, 1, kStaleCheckMs);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                std::perror("poll");
                return 1;
            }
            // Looked at only while the line is quiet: a byte that arrived is answered at once.
            if (ready == 0) {
                ClearStaleExclusiveMode();
                continue;
            }
            std::uint8_t buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EIO)
                    continue;
                std::perror("read");
                return 1;
            }
            if (record_ >= 0 && n > 0 && ::write(record_, buffer, static_cast<size_t>(n)) < 0)
                std::perror("record");
            for (ssize_t i = 0; i < n && !hungUp_; ++i) {
                if (Storing()) {
                    Say("ignored byte 0x%02X while storing", buffer[i]);
                    continue;
                }
                Take(buffer[i]);
            }
            if (hungUp_)
                return 0;
        }
        Say("stopped");
        return 0;
    }

private:
    // How often a terminal left in exclusive mode is looked at.
    static constexpr int kStaleCheckMs = 200;

    // Whether a process other than this one has the terminal open.
    bool OpenElsewhere() const {
        const QByteArray self = QByteArray::number(static_cast<qint64>(::getpid()));
        const QByteArray wanted = QFile::encodeName(terminal_);
        QDir proc(QStringLiteral("/proc"));
        for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!pid.front().isDigit() || pid.toLatin1() == self)
                continue;
            const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
            for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
                char target[256] = {};
                const QByteArray path = QFile::encodeName(fds.filePath(fd));
                const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
                if (n > 0 && QByteArray(target, n) == wanted)
                    return true;
            }
        }
        return false;
    }

    // A program that set the terminal's exclusive mode and was killed leaves the mode behind
    // (this simulator keeps the terminal open, so it is never released): nobody but an
    // administrator could open the port again. Once no other process has the terminal open, the
    // mode is cleared, as the end of that program would have cleared it.
    void ClearStaleExclusiveMode() {
        if (options_.hold || terminal_.isEmpty())
            return;
        // A client that closes the port clears the mode before its close: seen set again once
        // nobody else has the terminal, and then still nobody, it is a dead client's.
        const auto exclusive = [this] {
            int set = 0;
            return ::ioctl(slave_, TIOCGEXCL, &set) == 0 && set != 0;
        };
        if (!exclusive() || OpenElsewhere() || !exclusive() || OpenElsewhere())
            return;
        ::ioctl(slave_, TIOCNXCL);
        Say("cleared a stale exclusive mode");
    }

    // Within --store-ms of the last image written: the console stores it and takes no command.
    bool Storing() const {
        return storedAt_.has_value() && Seconds(*storedAt_, Now()) * 1000.0 < options_.storeMs;
    }

    void Take(std::uint8_t byte) {
        if (receiving_) {
            received_[receivedCount_++] = byte;
            if (receivedCount_ == received_.size()) {
                receiving_ = false;
                Keep();
            }
            return;
        }
        switch (static_cast<Command>(byte)) {
        case Command::Read:
            Say("read command");
            Answer();
            return;
        case Command::Write:
            Say("write command");
            receiving_ = true;
            receivedCount_ = 0;
            return;
        }
        Say("stray byte 0x%02X", byte);
    }

    void Keep() {
        Store();
        QSaveFile file(options_.save);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(received_.data()), zumir::kImageSize) !=
                zumir::kImageSize ||
            !file.commit()) {
            Say("received image, not saved: %s", qPrintable(file.errorString()));
            return;
        }
        Say("received image %s", qPrintable(options_.save));
    }

    // What a console keeps of the image it was written: all of it but its own button count;
    // with --store-fault the first row's name comes out wrong.
    void Store() {
        const std::uint8_t buttons = image_[zumir::kButtonCountOffset];
        image_ = received_;
        image_[zumir::kButtonCountOffset] = buttons;
        if (options_.storeFault) {
            std::uint8_t& first = image_[zumir::NameOffset(1)];
            first = first == 'X' ? 'Y' : 'X';
        }
        written_ = true;
        if (options_.storeMs > 0)
            storedAt_ = Now();
    }

    void Answer() {
        if (options_.noAnswer || (options_.silentAfterWrite && written_)) {
            Say("no answer");
            return;
        }
        QByteArray answer(reinterpret_cast<const char*>(image_.data()), zumir::kImageSize);
        if (options_.badControl)
            answer[zumir::kControlByteOffset] = static_cast<char>(zumir::kControlByteValue + 1);
        if (options_.shortAnswer >= 0)
            answer.truncate(options_.shortAnswer);
        if (options_.stray > 0)
            answer.prepend(QByteArray(options_.stray, static_cast<char>(kStrayByte)));
        if (options_.extra > 0)
            answer.append(QByteArray(options_.extra, static_cast<char>(kStrayByte)));
        if (options_.hangUpAfter >= 0) {
            Send(answer.left(options_.hangUpAfter));
            HangUp();
            return;
        }
        if (options_.pieces >= 0 && options_.pieces < answer.size()) {
            Send(answer.left(options_.pieces));
            SleepUntil(After(Now(), options_.pauseMs / 1000.0));
            Send(answer.mid(options_.pieces));
        } else {
            Send(answer);
        }
        Say("answered %d bytes", static_cast<int>(answer.size()));
    }

    // Writes the bytes at the pace of the line: byte k is complete after (k + 1) byte times.
    void Send(const QByteArray& bytes) {
        const timespec start = Now();
        qsizetype sent = 0;
        while (sent < bytes.size() && !g_stop) {
            qsizetype due = bytes.size();
            if (!options_.fast) {
                due = static_cast<qsizetype>(Seconds(start, Now()) * kBytesPerSecond);
                due = std::min<qsizetype>(bytes.size(), due);
            }
            if (due > sent) {
                const ssize_t n =
                    ::write(master_, bytes.constData() + sent, static_cast<size_t>(due - sent));
                if (n < 0) {
                    if (errno == EINTR || errno == EAGAIN)
                        continue;
                    std::perror("write");
                    return;
                }
                sent += n;
                continue;
            }
            // Wake when the next few bytes are due: about one millisecond of the line.
            const qsizetype next = std::min<qsizetype>(bytes.size(), sent + 12);
            SleepUntil(After(start, static_cast<double>(next) / kBytesPerSecond));
        }
    }

    void HangUp() {
        ::close(master_);
        master_ = -1;
        ::unlink(QFile::encodeName(link_).constData());
        link_.clear();
        hungUp_ = true;
        Say("hung up");
    }

    Options options_;
    zumir::ImageBytes image_;
    zumir::ImageBytes received_{};
    bool receiving_ = false; // between the write command and its image's last byte
    std::size_t receivedCount_ = 0;
    int master_ = -1;
    int slave_ = -1;
    int record_ = -1;
    QString link_;
    // The terminal's device path, "/dev/pts/N".
    QString terminal_;
    // The ports folder and those of its parents that did not exist before, innermost first.
    QStringList madeFolders_;
    bool hungUp_ = false;
    // Whether an image has been written, and when the last one came (for --store-ms).
    bool written_ = false;
    std::optional<timespec> storedAt_;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zumir-console-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZUMIR_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Stands in for a ZUMIR console on a pseudo-terminal linked as COMn in the ports folder."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("COM number, 1 to 30 (1)."), QStringLiteral("n"),
                                  QStringLiteral("1"));
    const QCommandLineOption portsDir(QStringLiteral("ports-dir"),
                                      QStringLiteral("Ports folder (the program's own)."),
                                      QStringLiteral("dir"), zumir::PortsFolder());
    const QCommandLineOption image(QStringLiteral("image"),
                                   QStringLiteral("Answer with this settings file (.zmr)."),
                                   QStringLiteral("file"));
    const QCommandLineOption save(QStringLiteral("save"),
                                  QStringLiteral("Keep each image written to the console here."),
                                  QStringLiteral("file"), QStringLiteral("received.zmr"));
    const QCommandLineOption record(QStringLiteral("record"),
                                    QStringLiteral("Append every byte received to this file."),
                                    QStringLiteral("file"));
    const QCommandLineOption noAnswer(QStringLiteral("no-answer"),
                                      QStringLiteral("Fault: never answer the read command."));
    const QCommandLineOption shortAnswer(QStringLiteral("short"),
                                         QStringLiteral("Fault: answer with only n bytes."),
                                         QStringLiteral("n"));
    const QCommandLineOption badControl(QStringLiteral("bad-control"),
                                        QStringLiteral("Fault: a wrong control byte."));
    const QCommandLineOption pieces(
        QStringLiteral("pieces"),
        QStringLiteral("Fault: answer in two pieces, the first n bytes long."),
        QStringLiteral("n"));
    const QCommandLineOption pause(QStringLiteral("pause"),
                                   QStringLiteral("Pause between the pieces in ms (300)."),
                                   QStringLiteral("ms"), QStringLiteral("300"));
    const QCommandLineOption stray(QStringLiteral("stray"),
                                   QStringLiteral("Fault: n stray bytes before the answer."),
                                   QStringLiteral("n"));
    const QCommandLineOption extra(QStringLiteral("extra"),
                                   QStringLiteral("Fault: n stray bytes after the answer."),
                                   QStringLiteral("n"));
    const QCommandLineOption hangUp(QStringLiteral("hangup-after"),
                                    QStringLiteral("Fault: hang up after n bytes of the answer."),
                                    QStringLiteral("n"));
    const QCommandLineOption hold(QStringLiteral("hold"),
                                  QStringLiteral("Hold the port locked, like another program."));
    const QCommandLineOption fast(QStringLiteral("fast"),
                                  QStringLiteral("Send as fast as possible, not at line speed."));
    const QCommandLineOption storeMs(
        QStringLiteral("store-ms"),
        QStringLiteral("Ignore every byte for n ms after an image was written (storing it)."),
        QStringLiteral("n"));
    const QCommandLineOption storeFault(
        QStringLiteral("store-fault"),
        QStringLiteral("Fault: keep the first row's name wrong of each image written."));
    const QCommandLineOption silentAfterWrite(
        QStringLiteral("silent-after-write"),
        QStringLiteral("Fault: answer no read once an image was written."));
    parser.addOptions({port, portsDir, image, save, record, noAnswer, shortAnswer, badControl,
                       pieces, pause, stray, extra, hangUp, hold, fast, storeMs, storeFault,
                       silentAfterWrite});
    parser.process(app);

    Options options;
    // A value that is no whole number in its range is refused, naming the option it was given
    // to.
    QString refused;
    auto number = [&](const QCommandLineOption& option, int fallback, int least = 0,
                      int most = std::numeric_limits<int>::max()) {
        if (!parser.isSet(option) && option.defaultValues().isEmpty())
            return fallback;
        bool good = false;
        const QString text = parser.value(option);
        const int value = text.toInt(&good);
        if ((!good || value < least || value > most) && refused.isEmpty())
            refused = most == std::numeric_limits<int>::max()
                          ? QStringLiteral("bad value '%1' for --%2: a whole number from %3 "
                                           "is expected")
                                .arg(text, option.names().front())
                                .arg(least)
                          : QStringLiteral("bad value '%1' for --%2: a whole number from %3 to "
                                           "%4 is expected")
                                .arg(text, option.names().front())
                                .arg(least)
                                .arg(most);
        return value;
    };
    options.port = number(port, 1, 1, 30);
    options.portsDir = parser.value(portsDir);
    options.save = QFileInfo(parser.value(save)).absoluteFilePath();
    if (parser.isSet(record))
        options.record = parser.value(record);
    options.noAnswer = parser.isSet(noAnswer);
    options.shortAnswer = number(shortAnswer, -1);
    options.badControl = parser.isSet(badControl);
    options.pieces = number(pieces, -1);
    options.pauseMs = number(pause, 300);
    options.stray = number(stray, 0);
    options.extra = number(extra, 0);
    options.hangUpAfter = number(hangUp, -1);
    options.hold = parser.isSet(hold);
    options.fast = parser.isSet(fast);
    options.storeMs = number(storeMs, 0);
    options.storeFault = parser.isSet(storeFault);
    options.silentAfterWrite = parser.isSet(silentAfterWrite);
    if (!refused.isEmpty()) {
        std::fprintf(stderr, "zumir-console-sim: %s\n", qPrintable(refused));
        return 2;
    }

    zumir::ImageBytes answer = zumir::sim::SampleImage();
    if (parser.isSet(image)) {
        QFile file(parser.value(image));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "zumir-console-sim: cannot read --image %s: %s\n",
                         qPrintable(file.fileName()), qPrintable(file.errorString()));
            return 2;
        }
        answer.fill(0);
        const QByteArray bytes = file.read(zumir::kImageSize);
        std::copy(bytes.begin(), bytes.end(), answer.begin());
    }

    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    // Standard output may be a pipe whose reader has gone (Ctrl+C ends a "sim | tee" together):
    // a line printed then must fail, not end the simulator before it has removed its link.
    ::signal(SIGPIPE, SIG_IGN);

    Console console(options, answer);
    if (!console.Start())
        return 1;
    return console.Run();
}
