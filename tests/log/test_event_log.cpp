// The event log over a display-free view: loading "log.txt" in its four encodings, the line
// breaks, the start lines, and saving it back without ever losing the earlier file.
#include "log/EventLog.h"
#include "platform/AnsiCodePage.h"
#include "platform/Error.h"
#include "platform/Regional.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zumir;
using zumir::test::DeadPid;
using zumir::test::ReadFile;
using zumir::test::WorkDirEntries;
using zumir::test::WriteFile;

Q_DECLARE_METATYPE(zumir::LogEncoding)

namespace {

const QString kEntry = QStringLiteral(" Вход в программу");
// ">>ВЫХОД"
const QString kExitWord = QStringLiteral(">>ВЫХОД");

// The text in the encoding, without the mark a log file starts with.
QByteArray EncodeWithoutMark(const QString& text, LogEncoding encoding) {
    switch (encoding) {
    case LogEncoding::Ansi:
        return ToAnsi(text);
    case LogEncoding::Utf8:
        return QStringEncoder(QStringEncoder::Utf8).encode(text);
    case LogEncoding::Utf16LE:
        return QStringEncoder(QStringEncoder::Utf16LE).encode(text);
    case LogEncoding::Utf16BE:
        return QStringEncoder(QStringEncoder::Utf16BE).encode(text);
    }
    return {};
}

// The three lines OpenLog adds, checked against the clock read around the call.
void CheckStartLines(const QStringList& lines, const QString& dateBefore, const QString& timeBefore,
                     const QString& timeAfter) {
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("------------"));
    QCOMPARE(lines[1], dateBefore);
    QVERIFY2(lines[2] == timeBefore + kEntry || lines[2] == timeAfter + kEntry,
             qPrintable(lines[2]));
}

// A process that runs until it is killed.
pid_t LivingProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        for (;;)
            ::pause();
    return child;
}

// Holds an exclusive lock on a file as another program would.
class LockHolder {
public:
    explicit LockHolder(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {
        locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~LockHolder() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Locked() const { return locked_; }

private:
    int fd_;
    bool locked_ = false;
};

} // namespace

class TestEventLog : public QObject {
    Q_OBJECT

private slots:
    void init() {
        workDir_ = std::make_unique<test::ScopedWorkDir>();
        view_.Clear();
        log_ = std::make_unique<EventLog>(view_);
    }
    void cleanup() {
        log_.reset();
        workDir_.reset();
    }

    void firstRunInEmptyDirectory() {
        view_.SetText(QStringLiteral("Memo1"));
        const QString date = DateText(), before = TimeText();
        log_->OpenLog();
        const QString after = TimeText();
        QVERIFY(view_.Text().endsWith(QStringLiteral("\r\n")));
        CheckStartLines(view_.Text().chopped(2).split(QStringLiteral("\r\n")), date, before, after);
        QCOMPARE(log_->RememberedLogEncoding(), LogEncoding::Ansi);

        log_->SaveLog();
        // The ANSI code page, no mark, CR LF after every line.
        QCOMPARE(ReadFile(QStringLiteral("log.txt")), ToAnsi(view_.Text()));
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("log.txt")});
    }

    void encodingsRoundTrip_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<LogEncoding>("encoding");
        const QString text = QStringLiteral("12:00:00 Вход в программу\r\n12:00:05>>ВЫХОД\r\n");
        QTest::newRow("ansi, no mark") << ToAnsi(text) << text << LogEncoding::Ansi;
        QTest::newRow("utf-8 mark")
            << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << text << LogEncoding::Utf8;
        QTest::newRow("utf-16le mark")
            << QByteArray("\xFF\xFE") + EncodeWithoutMark(text, LogEncoding::Utf16LE) << text
            << LogEncoding::Utf16LE;
        QTest::newRow("utf-16be mark")
            << QByteArray("\xFE\xFF") + EncodeWithoutMark(text, LogEncoding::Utf16BE) << text
            << LogEncoding::Utf16BE;
        // Without its mark UTF-8 is taken for the code page; every byte comes back as it was.
        QTest::newRow("utf-8 without mark")
            << text.toUtf8() << FromAnsi(text.toUtf8()) << LogEncoding::Ansi;
        QTest::newRow("utf-8 mark only")
            << QByteArray("\xEF\xBB\xBF") << QString() << LogEncoding::Utf8;
        QTest::newRow("utf-16le mark only")
            << QByteArray("\xFF\xFE") << QString() << LogEncoding::Utf16LE;
        QTest::newRow("empty file") << QByteArray() << QString() << LogEncoding::Ansi;
        // Characters the code page lacks survive in a Unicode file.
        const QString wide = QStringLiteral("Ω ü € 漢 \U0001F600\r\n");
        QTest::newRow("utf-8 beyond the code page")
            << QByteArray("\xEF\xBB\xBF") + wide.toUtf8() << wide << LogEncoding::Utf8;
        QTest::newRow("utf-16le beyond the code page")
            << QByteArray("\xFF\xFE") + EncodeWithoutMark(wide, LogEncoding::Utf16LE) << wide
            << LogEncoding::Utf16LE;
    }
    void encodingsRoundTrip() {
        QFETCH(QByteArray, file);
        QFETCH(QString, loaded);
        QFETCH(LogEncoding, encoding);
        WriteFile(QStringLiteral("log.txt"), file);

        const QString date = DateText(), before = TimeText();
        log_->OpenLog();
        const QString after = TimeText();
        QCOMPARE(log_->RememberedLogEncoding(), encoding);
        QVERIFY(view_.Text().startsWith(loaded));
        const QString added = view_.Text().mid(loaded.size());
        QVERIFY(added.endsWith(QStringLiteral("\r\n")));
        CheckStartLines(added.chopped(2).split(QStringLiteral("\r\n")), date, before, after);

        log_->LogEvent(kExitWord);
        log_->SaveLog();
        // The earlier bytes come back unchanged, mark included, and the new lines follow in the
        // same encoding.
        const QByteArray saved = ReadFile(QStringLiteral("log.txt"));
        QVERIFY(saved.startsWith(file));
        QCOMPARE(saved.mid(file.size()),
                 EncodeWithoutMark(view_.Text().mid(loaded.size()), encoding));
    }

    void lineBreaksBecomeCrLf_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("lone LF") << QByteArray("a\nb\n") << QStringLiteral("a\r\nb\r\n");
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringLiteral("a\r\nb\r\n");
        QTest::newRow("CR LF kept")
            << QByteArray("a\r\n\r\nb\r\n") << QStringLiteral("a\r\n\r\nb\r\n");
        QTest::newRow("LF CR is two breaks")
            << QByteArray("a\n\rb\r\n") << QStringLiteral("a\r\n\r\nb\r\n");
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb\r\n") << QStringLiteral("a\r\n\r\nb\r\n");
        QTest::newRow("mixed") << QByteArray("\na\r\nb\rc\n\n")
                               << QStringLiteral("\r\na\r\nb\r\nc\r\n\r\n");
        QTest::newRow("utf-16 lone LF") << QByteArray("\xFF\xFE"
                                                      "a\0\n\0b\0\r\0",
                                                      10)
                                        << QStringLiteral("a\r\nb\r\n");
    }
    void lineBreaksBecomeCrLf() {
        QFETCH(QByteArray, file);
        QFETCH(QString, loaded);
        WriteFile(QStringLiteral("log.txt"), file);
        log_->OpenLog();
        QVERIFY2(view_.Text().startsWith(loaded + QStringLiteral("------------\r\n")),
                 qPrintable(view_.Text()));
        log_->SaveLog();
        const QByteArray saved = ReadFile(QStringLiteral("log.txt"));
        const QByteArray body = file.startsWith("\xFF\xFE") ? saved.mid(2) : saved;
        const QString text =
            file.startsWith("\xFF\xFE")
                ? QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()),
                                     body.size() / 2)
                : FromAnsi(body);
        QCOMPARE(text, view_.Text());
        QCOMPARE(text.count(u'\r'), text.count(u'\n'));
        QCOMPARE(text.count(QStringLiteral("\r\n")), text.count(u'\n'));
    }

    void lastLineWithoutBreak() {
        WriteFile(QStringLiteral("log.txt"), QByteArray("first\r\nlast"));
        const QString date = DateText();
        log_->OpenLog();
        // The separator still begins a line of its own, and the text keeps ending without a break.
        const QStringList lines = view_.Text().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("first"));
        QCOMPARE(lines[1], QStringLiteral("last"));
        QCOMPARE(lines[2], QStringLiteral("------------"));
        QCOMPARE(lines[3], date);
        QVERIFY(lines[4].endsWith(kEntry));
        QVERIFY(!view_.AtLineStart());

        log_->LogEvent(kExitWord);
        log_->LogLine(QStringLiteral("plain"));
        QVERIFY(view_.Text().endsWith(kExitWord + QStringLiteral("\r\nplain")));
        log_->SaveLog();
        const QByteArray saved = ReadFile(QStringLiteral("log.txt"));
        QVERIFY(saved.startsWith("first\r\nlast\r\n------------\r\n"));
        QVERIFY(saved.endsWith(ToAnsi(kExitWord) + "\r\nplain"));
    }

    void existenceTest_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("loads");
        QTest::newRow("file") << "file" << true;
        QTest::newRow("link to a file") << "link" << true;
        QTest::newRow("link to a link to a file") << "link2" << true;
        QTest::newRow("directory") << "dir" << false;
        QTest::newRow("dangling link") << "dangling" << false;
    }
    void existenceTest() {
        QFETCH(QString, kind);
        QFETCH(bool, loads);
        QDir().mkdir(QStringLiteral("elsewhere"));
        WriteFile(QStringLiteral("elsewhere/real.txt"), QByteArray("earlier\r\n"));
        if (kind == "file")
            WriteFile(QStringLiteral("log.txt"), QByteArray("earlier\r\n"));
        else if (kind == "link")
            QVERIFY(QFile::link(QStringLiteral("elsewhere/real.txt"), QStringLiteral("log.txt")));
        else if (kind == "link2") {
            QVERIFY(QFile::link(QStringLiteral("real.txt"), QStringLiteral("elsewhere/hop.txt")));
            QVERIFY(QFile::link(QStringLiteral("elsewhere/hop.txt"), QStringLiteral("log.txt")));
        } else if (kind == "dir")
            QVERIFY(QDir().mkdir(QStringLiteral("log.txt")));
        else
            QVERIFY(
                QFile::link(QStringLiteral("elsewhere/missing.txt"), QStringLiteral("log.txt")));

        log_->OpenLog();
        QCOMPARE(view_.Text().startsWith(QStringLiteral("earlier\r\n------------\r\n")), loads);
        QCOMPARE(view_.Text().startsWith(QStringLiteral("------------\r\n")), !loads);
    }

    void saveThroughLinksReplacesTheTarget_data() {
        QTest::addColumn<QString>("linkTarget");
        QTest::addColumn<QString>("writtenFile");
        QTest::newRow("relative link") << "elsewhere/real.txt"
                                       << "elsewhere/real.txt";
        QTest::newRow("absolute link") << "@/elsewhere/real.txt"
                                       << "elsewhere/real.txt";
        QTest::newRow("dangling link creates its target") << "elsewhere/new.txt"
                                                          << "elsewhere/new.txt";
    }
    void saveThroughLinksReplacesTheTarget() {
        QFETCH(QString, linkTarget);
        QFETCH(QString, writtenFile);
        QDir().mkdir(QStringLiteral("elsewhere"));
        WriteFile(QStringLiteral("elsewhere/real.txt"), QByteArray("earlier\r\n"));
        if (linkTarget.startsWith(u'@'))
            linkTarget = QDir::currentPath() + linkTarget.mid(1);
        QVERIFY(QFile::link(linkTarget, QStringLiteral("log.txt")));

        log_->OpenLog();
        log_->SaveLog();
        QVERIFY(QFileInfo(QStringLiteral("log.txt")).isSymLink());
        QCOMPARE(ReadFile(writtenFile), ToAnsi(view_.Text()));
        QCOMPARE(QDir(QStringLiteral("elsewhere")).entryList(QDir::Files | QDir::Hidden).size(),
                 writtenFile.endsWith(QStringLiteral("new.txt")) ? 2 : 1);
    }

    // An earlier file with LF breaks that is not this user's own regular file under the name (a
    // link to a shell's start-up file, a file of another user) keeps its bytes: nothing writes it
    // anew, and this run's lines go after them.
    void earlierFileNotOursKeepsItsBytes_data() {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link to another file") << true;
        QTest::newRow("a file of another user") << false;
    }
    void earlierFileNotOursKeepsItsBytes() {
        QFETCH(bool, link);
        const QByteArray earlier("export A=1\nexport B=2\n");
        const QString target = link ? QStringLiteral("profile") : QStringLiteral("log.txt");
        WriteFile(target, earlier);
        if (link) {
            QVERIFY(QFile::link(target, QStringLiteral("log.txt")));
        } else {
            if (::geteuid() != 0)
                QSKIP("giving the file to another user needs root");
            QVERIFY(::chown("log.txt", test::kNobody, test::kNobody) == 0);
        }
        log_->OpenLog();
        log_->LogEvent(kExitWord);
        log_->SaveLog();
        const QByteArray saved = ReadFile(target);
        QVERIFY2(saved.startsWith(earlier), saved.constData());
        const QStringList lines = test::SplitLogLines(FromAnsi(saved.mid(earlier.size())));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("------------"));
        QVERIFY(lines[3].endsWith(kExitWord));
        QCOMPARE(QFileInfo(QStringLiteral("log.txt")).isSymLink(), link);
    }

    // A link to a pipe or a device is written into, never replaced by a file.
    void saveIntoAPipe() {
        QVERIFY(::mkfifo("pipe", 0600) == 0);
        QVERIFY(QFile::link(QStringLiteral("pipe"), QStringLiteral("log.txt")));
        const int reader = ::open("pipe", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
        log_->OpenLog();
        QVERIFY(view_.Text().startsWith(QStringLiteral("------------\r\n")));
        log_->SaveLog();
        QByteArray got(4096, '\0');
        const ssize_t n = ::read(reader, got.data(), static_cast<std::size_t>(got.size()));
        ::close(reader);
        QCOMPARE(got.left(n < 0 ? 0 : n), ToAnsi(view_.Text()));
        struct stat info {};
        QVERIFY(::stat("pipe", &info) == 0 && S_ISFIFO(info.st_mode));
    }

    void saveKeepsTheFileMode() {
        WriteFile(QStringLiteral("log.txt"), QByteArray("earlier\r\n"));
        QVERIFY(::chmod("log.txt", 0640) == 0);
        log_->OpenLog();
        log_->SaveLog();
        struct stat info {};
        QVERIFY(::stat("log.txt", &info) == 0);
        QCOMPARE(info.st_mode & 07777, 0640u);
        QVERIFY(ReadFile(QStringLiteral("log.txt")).startsWith("earlier\r\n------------\r\n"));
    }

    // Lines reach the file as they are logged, so the log stays in the folder it was opened in
    // when the working directory moves: a run's lines are never split over two files.
    void logStaysInTheFolderItWasOpenedIn() {
        log_->OpenLog();
        test::ScopedWorkDir moved;
        log_->LogEvent(kExitWord);
        log_->SaveLog();
        QCOMPARE(ReadFile(workDir_->File(QStringLiteral("log.txt"))), ToAnsi(view_.Text()));
        QVERIFY(!QFile::exists(moved.File(QStringLiteral("log.txt"))));
    }

    // A file another program holds is not loaded, but the start lines are logged all the same:
    // they are kept until the file can be had.
    void lockedFileIsNotLoaded() {
        WriteFile(QStringLiteral("log.txt"), QByteArray("earlier\r\n"));
        view_.SetText(QStringLiteral("Memo1"));
        LockHolder other(QStringLiteral("log.txt"));
        QVERIFY(other.Locked());
        try {
            log_->OpenLog();
            QFAIL("OpenLog went on with a file another program holds");
        } catch (const Error& error) {
            QVERIFY2(error.Message().contains(QStringLiteral("\"log.txt\"")),
                     qPrintable(error.Message()));
            QVERIFY2(error.Message().contains(QStringLiteral("занят")),
                     qPrintable(error.Message()));
        }
        const QStringList lines = test::SplitLogLines(view_.Text());
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("------------"));
        QVERIFY(test::IsTimedLine(lines[2], kEntry));
        QVERIFY(log_->HasUnwrittenLines());
        QCOMPARE(ReadFile(QStringLiteral("log.txt")), QByteArray("earlier\r\n"));
        QCOMPARE(log_->RememberedLogEncoding(), LogEncoding::Ansi);
    }

    // A file that could not be loaded at start keeps its lines: the save writes them in front of
    // this run's, in their own encoding, and fails while the file still cannot be read.
    void unreadFileAtStartIsKeptAtSave_data() {
        QTest::addColumn<QByteArray>("earlier");
        QTest::addColumn<QByteArray>("expectedPrefix");
        QTest::newRow("ends with a break")
            << ToAnsi(QStringLiteral("Прочитано\r\n")) << ToAnsi(QStringLiteral("Прочитано\r\n"));
        QTest::newRow("last line without a break")
            << QByteArray("one\ntwo") << QByteArray("one\r\ntwo\r\n");
        QTest::newRow("utf-8 with mark")
            << QByteArray("\xEF\xBB\xBF\xD0\x96\r\n") << QByteArray("\xEF\xBB\xBF\xD0\x96\r\n");
    }
    void unreadFileAtStartIsKeptAtSave() {
        QFETCH(QByteArray, earlier);
        QFETCH(QByteArray, expectedPrefix);
        WriteFile(QStringLiteral("log.txt"), earlier);
        {
            LockHolder other(QStringLiteral("log.txt"));
            QVERIFY(other.Locked());
            QVERIFY_THROWS_EXCEPTION(Error, log_->OpenLog());
            log_->LogEvent(kExitWord);
            // Still held: the save fails and the file stays as it was.
            QVERIFY_THROWS_EXCEPTION(Error, log_->SaveLog());
            QCOMPARE(ReadFile(QStringLiteral("log.txt")), earlier);
        }
        log_->LogEvent(kExitWord);
        log_->SaveLog();
        const QByteArray saved = ReadFile(QStringLiteral("log.txt"));
        QVERIFY2(saved.startsWith(expectedPrefix), saved.constData());
        const bool utf8 = earlier.startsWith("\xEF\xBB\xBF");
        const QString rest = utf8 ? QString::fromUtf8(saved.mid(expectedPrefix.size()))
                                  : FromAnsi(saved.mid(expectedPrefix.size()));
        const QStringList lines = rest.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 6); // the start lines, two exit lines and the final break
        QCOMPARE(lines[0], QStringLiteral("------------"));
        QVERIFY(test::IsTimedLine(lines[2], kEntry));
        QVERIFY(lines[3].endsWith(kExitWord));
        QVERIFY(lines[4].endsWith(kExitWord));
        QCOMPARE(lines[5], QString());
    }

    // In a folder that takes no new file beside "log.txt" the lines are still appended to it.
    // An earlier file that would need writing anew (LF breaks) keeps its bytes as they are: they
    // are never written over in place. Run as another user in a child process.
    void appendInAFolderThatTakesNoNewFile_data() {
        QTest::addColumn<unsigned>("folderMode");
        QTest::addColumn<QByteArray>("earlier");
        QTest::newRow("folder not writable") << 0755u << QByteArray("earlier\r\n");
        QTest::newRow("sticky folder, file of another user") << 01777u << QByteArray("earlier\r\n");
        QTest::newRow("folder not writable, LF breaks") << 0755u << QByteArray("one\ntwo\n");
        QTest::newRow("sticky folder, LF breaks") << 01777u << QByteArray("one\ntwo\n");
    }
    void appendInAFolderThatTakesNoNewFile() {
        QFETCH(unsigned, folderMode);
        QFETCH(QByteArray, earlier);
        if (::geteuid() != 0)
            QSKIP("needs root to act as another user");
        WriteFile(QStringLiteral("log.txt"), earlier);
        QVERIFY(::chmod("log.txt", 0666) == 0);
        QVERIFY(::chmod(".", folderMode) == 0);

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            int code = 3;
            if (::setuid(65534) == 0) {
                try {
                    log_->OpenLog();
                    log_->LogEvent(kExitWord);
                    log_->SaveLog();
                    code = 0;
                } catch (const Error&) {
                    code = 1;
                }
            }
            ::_exit(code);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        const QByteArray saved = ReadFile(QStringLiteral("log.txt"));
        QVERIFY2(saved.startsWith(earlier), saved.constData());
        const QString added = FromAnsi(saved.mid(earlier.size()));
        QVERIFY(added.endsWith(QStringLiteral("\r\n")));
        const QStringList lines = added.chopped(2).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("------------"));
        QVERIFY(lines[2].endsWith(QStringLiteral(" Вход в программу")));
        QVERIFY(test::IsTimedLine(lines[3], kExitWord));
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("log.txt")});
    }

    // A line that cannot be written is kept, the file stays as it was (a write cut short by a full
    // disk is taken back), the close fails; once the obstacle is gone the line follows.
    void failedSaveLeavesTheEarlierFile_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("write fails part-way") << "file size limit";
        QTest::newRow("file held by another program") << "lock";
        QTest::newRow("directory not there") << "link into nowhere";
        QTest::newRow("directory of that name") << "directory";
    }
    void failedSaveLeavesTheEarlierFile() {
        QFETCH(QString, obstacle);
        QByteArray earlier;
        for (int i = 0; i < 2000; ++i)
            earlier += "12:00:00 " + ToAnsi(QStringLiteral("Прочитано")) + "\r\n";
        WriteFile(QStringLiteral("log.txt"), earlier);
        log_->OpenLog();
        const QByteArray written = ReadFile(QStringLiteral("log.txt"));
        QCOMPARE(written, ToAnsi(view_.Text()));

        QString checked = QStringLiteral("log.txt");
        std::unique_ptr<LockHolder> other;
        rlimit saved{};
        if (obstacle == "file size limit") {
            // The disk fills five bytes into the exit line.
            QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limited = saved;
            limited.rlim_cur = static_cast<rlim_t>(written.size() + 5);
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
        } else if (obstacle == "lock") {
            other = std::make_unique<LockHolder>(QStringLiteral("log.txt"));
            QVERIFY(other->Locked());
        } else if (obstacle == "link into nowhere") {
            QVERIFY(QFile::rename(QStringLiteral("log.txt"), QStringLiteral("kept.txt")));
            QVERIFY(QFile::link(QStringLiteral("missing/dir/log.txt"), QStringLiteral("log.txt")));
            checked = QStringLiteral("kept.txt");
        } else {
            QVERIFY(QFile::rename(QStringLiteral("log.txt"), QStringLiteral("kept.txt")));
            QVERIFY(QDir().mkdir(QStringLiteral("log.txt")));
            checked = QStringLiteral("kept.txt");
        }
        const QStringList before =
            QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        log_->LogEvent(kExitWord);
        QVERIFY(log_->HasUnwrittenLines());
        QString message;
        try {
            log_->SaveLog();
        } catch (const Error& error) {
            message = error.Message();
        }
        if (obstacle == "file size limit") {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, SIG_DFL);
        }
        QVERIFY2(message.startsWith(QStringLiteral("Не удаётся записать файл \"log.txt\": ")),
                 qPrintable(message));
        QCOMPARE(ReadFile(checked), written);
        // No half-written file is left behind either.
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 before);
        // The view keeps every line for a later try.
        QVERIFY(view_.Text().endsWith(kExitWord + QStringLiteral("\r\n")));

        other.reset();
        if (checked != QStringLiteral("log.txt")) {
            QVERIFY(QFile::remove(QStringLiteral("log.txt")) ||
                    QDir().rmdir(QStringLiteral("log.txt")));
            QVERIFY(QFile::rename(checked, QStringLiteral("log.txt")));
        }
        log_->SaveLog();
        QVERIFY(!log_->HasUnwrittenLines());
        QCOMPARE(ReadFile(QStringLiteral("log.txt")), ToAnsi(view_.Text()));
    }

    // Every line is in the file as soon as it is logged: a run killed without its close keeps
    // them all, after the earlier lines, in the file's encoding.
    void killedRunKeepsItsLines_data() {
        QTest::addColumn<LogEncoding>("encoding");
        QTest::newRow("ansi") << LogEncoding::Ansi;
        QTest::newRow("utf-8 mark") << LogEncoding::Utf8;
        QTest::newRow("utf-16le mark") << LogEncoding::Utf16LE;
        QTest::newRow("utf-16be mark") << LogEncoding::Utf16BE;
    }
    void killedRunKeepsItsLines() {
        QFETCH(LogEncoding, encoding);
        const QString earlierText =
            QStringLiteral("12:00:00 Вход в программу\r\n12:00:05>>ВЫХОД\r\n");
        const QByteArray earlier = LogMark(encoding) + EncodeWithoutMark(earlierText, encoding);
        WriteFile(QStringLiteral("log.txt"), earlier);

        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // A child never returns into the test runner, whose threads it does not have.
            ::close(ready[0]);
            try {
                log_->OpenLog();
                for (int i = 1; i <= 5; ++i)
                    log_->LogEvent(QStringLiteral(" Строка %1").arg(i));
                log_->LogLine(QStringLiteral("Ошибка пакета"));
            } catch (...) {
                ::_exit(2);
            }
            const char done = 1;
            (void)::write(ready[1], &done, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char done = 0;
        QCOMPARE(::read(ready[0], &done, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(::kill(child, SIGKILL), 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        const QByteArray saved = ReadFile(QStringLiteral("log.txt"));
        QVERIFY(saved.startsWith(earlier));
        const DecodedLog decoded = DecodeLog(saved);
        QCOMPARE(decoded.encoding, encoding);
        const QStringList lines = test::SplitLogLines(decoded.text);
        QCOMPARE(lines.size(), 2 + 3 + 6);
        QCOMPARE(lines[2], QStringLiteral("------------"));
        QVERIFY(lines[4].endsWith(kEntry));
        for (int i = 1; i <= 5; ++i)
            QVERIFY2(test::IsTimedLine(lines[4 + i], QStringLiteral(" Строка %1").arg(i)),
                     qPrintable(lines[4 + i]));
        QCOMPARE(lines[10], QStringLiteral("Ошибка пакета"));
        QVERIFY(decoded.text.endsWith(QStringLiteral("\r\n")));
        QCOMPARE(saved.mid(earlier.size()),
                 EncodeWithoutMark(decoded.text.mid(earlierText.size()), encoding));
    }

    // Two runs in one folder: neither replaces the file, so both keep every line, in the order
    // they were logged.
    void twoLogsInOneFolderKeepEveryLine() {
        WriteFile(QStringLiteral("log.txt"), QByteArray("earlier\r\n"));
        TextLogView otherView;
        EventLog other(otherView);
        log_->OpenLog();
        other.OpenLog();
        log_->LogEvent(QStringLiteral(" A1"));
        other.LogEvent(QStringLiteral(" B1"));
        log_->LogEvent(QStringLiteral(" A2"));
        other.LogEvent(kExitWord);
        other.SaveLog();
        log_->LogEvent(QStringLiteral(" A3"));
        log_->LogEvent(kExitWord);
        log_->SaveLog();

        const QStringList lines =
            test::SplitLogLines(FromAnsi(ReadFile(QStringLiteral("log.txt"))));
        QCOMPARE(lines.size(), 1 + 3 + 3 + 6);
        QCOMPARE(lines[0], QStringLiteral("earlier"));
        QCOMPARE(lines[1], QStringLiteral("------------"));
        QCOMPARE(lines[4], QStringLiteral("------------"));
        const QStringList order = {QStringLiteral(" A1"), QStringLiteral(" B1"),
                                   QStringLiteral(" A2"), kExitWord,
                                   QStringLiteral(" A3"), kExitWord};
        for (int i = 0; i < order.size(); ++i)
            QVERIFY2(test::IsTimedLine(lines[7 + i], order[i]), qPrintable(lines[7 + i]));
        QCOMPARE(WorkDirEntries(), QStringList{QStringLiteral("log.txt")});
    }

    // Two processes logging at once interleave whole lines, none lost or torn.
    void twoProcessesAppendWholeLines() {
        WriteFile(QStringLiteral("log.txt"), QByteArray("earlier\r\n"));
        constexpr int kLines = 300;
        pid_t children[2];
        for (int p = 0; p < 2; ++p) {
            children[p] = ::fork();
            QVERIFY(children[p] >= 0);
            if (children[p] == 0) {
                // A child never returns into the test runner, whose threads it does not have.
                int status = 0;
                try {
                    log_->OpenLog();
                    for (int i = 0; i < kLines; ++i)
                        log_->LogLine(QStringLiteral("процесс %1 строка %2 ").arg(p).arg(i) +
                                      QString(40, QChar(u'ж')));
                    // A line that found the file held by the other is kept and written at the
                    // close, as the window's close does.
                    for (int attempt = 0; log_->HasUnwrittenLines() && attempt < 100; ++attempt) {
                        try {
                            log_->SaveLog();
                        } catch (const Error&) {
                            ::usleep(10000);
                        }
                    }
                    status = log_->HasUnwrittenLines() ? 1 : 0;
                } catch (...) {
                    status = 2;
                }
                ::_exit(status);
            }
        }
        for (pid_t child : children) {
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
        }
        const QStringList lines =
            test::SplitLogLines(FromAnsi(ReadFile(QStringLiteral("log.txt"))));
        QCOMPARE(lines.size(), 1 + 2 * (3 + kLines));
        int next[2] = {0, 0};
        for (const QString& line : lines.mid(1)) {
            if (!line.startsWith(QStringLiteral("процесс ")))
                continue;
            const int p = line.mid(8, 1).toInt();
            QCOMPARE(line, QStringLiteral("процесс %1 строка %2 ").arg(p).arg(next[p]) +
                               QString(40, QChar(u'ж')));
            ++next[p];
        }
        QCOMPARE(next[0], kLines);
        QCOMPARE(next[1], kLines);
    }

    // Temporary files that a save of a killed process left beside the log go at the start; those
    // of running processes and every other file stay.
    void staleTemporariesRemovedAtStart() {
        QDir().mkdir(QStringLiteral("elsewhere"));
        WriteFile(QStringLiteral("elsewhere/real.txt"), QByteArray("earlier\r\n"));
        QVERIFY(QFile::link(QStringLiteral("elsewhere/real.txt"), QStringLiteral("log.txt")));
        const long dead = DeadPid();
        const pid_t living = LivingProcess();
        const QStringList stale = {QStringLiteral("elsewhere/.real.txt.%1-0").arg(dead),
                                   QStringLiteral("elsewhere/.real.txt.%1-7").arg(dead)};
        const QStringList kept = {QStringLiteral("elsewhere/.real.txt.%1-0").arg(living),
                                  QStringLiteral("elsewhere/.real.txt.%1-0").arg(::getpid()),
                                  QStringLiteral("elsewhere/.real.txt.x-0"),
                                  QStringLiteral("elsewhere/.other.txt.%1-0").arg(dead),
                                  QStringLiteral("elsewhere/real.txt.%1-0").arg(dead),
                                  QStringLiteral(".log.txt.%1-0").arg(dead)};
        for (const QString& name : stale + kept)
            WriteFile(name, QByteArray(100, 'x'));
        log_->OpenLog();
        ::kill(living, SIGKILL);
        ::waitpid(living, nullptr, 0);
        for (const QString& name : stale)
            QVERIFY2(!QFile::exists(name), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFile::exists(name), qPrintable(name));
        QVERIFY(view_.Text().startsWith(QStringLiteral("earlier\r\n------------")));
    }

    // An earlier file too big to be checked before the start goes on is written anew with CR LF
    // breaks in the background; the lines logged meanwhile are kept. A change its first or last
    // lines show is begun at the start and finished by the close, however soon that comes.
    void bigEarlierFileIsWrittenAnewInTheBackground_data() {
        QTest::addColumn<bool>("lfThroughout");
        QTest::newRow("LF breaks throughout") << true;
        QTest::newRow("LF after the last line only") << false;
    }
    void bigEarlierFileIsWrittenAnewInTheBackground() {
        QFETCH(bool, lfThroughout);
        QByteArray earlier;
        const QByteArray line = "12:00:00 " + ToAnsi(QStringLiteral("Прочитано"));
        while (earlier.size() <= (5 << 20))
            earlier += line + (lfThroughout ? "\n" : "\r\n");
        if (!lfThroughout)
            earlier += line + "\n";
        WriteFile(QStringLiteral("log.txt"), earlier);
        log_->OpenLog();
        for (int i = 0; i < 20; ++i)
            log_->LogEvent(QStringLiteral(" Строка %1").arg(i));
        log_->SaveLog();
        const QByteArray saved = ReadFile(QStringLiteral("log.txt"));
        QByteArray expected = earlier;
        expected.replace("\r\n", "\n").replace("\n", "\r\n");
        QVERIFY(saved.startsWith(expected + "------------\r\n"));
        QVERIFY(saved == ToAnsi(view_.Text()));
        QCOMPARE(WorkDirEntries(), QStringList{QStringLiteral("log.txt")});
    }

    // UTF-16 cut short in its last character: appending would put every later character a byte
    // out of step, so the file is written anew first, as its text reads.
    void cutShortUtf16IsWrittenAnewFirst() {
        WriteFile(QStringLiteral("log.txt"), QByteArray("\xFF\xFE"
                                                        "a\0b",
                                                        5));
        log_->OpenLog();
        QVERIFY(view_.Text().startsWith(QStringLiteral("a\uFFFD\r\n------------\r\n")));
        log_->SaveLog();
        QCOMPARE(ReadFile(QStringLiteral("log.txt")),
                 QByteArray("\xFF\xFE", 2) + EncodeWithoutMark(view_.Text(), LogEncoding::Utf16LE));
        QCOMPARE(WorkDirEntries(), QStringList{QStringLiteral("log.txt")});
    }

    // The copy for a log that cannot be saved: the whole text, earlier lines included, in the
    // log's encoding with its mark, in a folder made for it, never over an earlier copy.
    void copyHoldsTheWholeLog() {
        const QString earlierText = QStringLiteral("12:00:00 Вход в программу\r\n");
        WriteFile(QStringLiteral("log.txt"), QByteArray("\xEF\xBB\xBF") + earlierText.toUtf8());
        log_->OpenLog();
        log_->LogEvent(kExitWord);
        const QString folder = workDir_->File(QStringLiteral("state/zumir"));
        const QString first = log_->SaveCopy(folder);
        const QString second = log_->SaveCopy(folder);
        QVERIFY(first != second);
        QCOMPARE(QFileInfo(first).absolutePath(), folder);
        QVERIFY2(QFileInfo(first).fileName().contains(
                     QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))),
                 qPrintable(first));
        for (const QString& copy : {first, second}) {
            QCOMPARE(ReadFile(copy), QByteArray("\xEF\xBB\xBF") + view_.Text().toUtf8());
            QVERIFY(view_.Text().startsWith(earlierText + QStringLiteral("------------")));
        }
    }

    // A file that could not be read at start: the copy holds what can be read of it now, then
    // this run's lines.
    void copyOfALogUnreadAtStart() {
        WriteFile(QStringLiteral("log.txt"), QByteArray("one\ntwo"));
        {
            LockHolder holder(QStringLiteral("log.txt"));
            QVERIFY(holder.Locked());
            QVERIFY_THROWS_EXCEPTION(Error, log_->OpenLog());
            log_->LogEvent(kExitWord);
        }
        const QString copy = log_->SaveCopy(workDir_->File(QStringLiteral("state")));
        QCOMPARE(FromAnsi(ReadFile(copy)), QStringLiteral("one\r\ntwo\r\n") + view_.Text());
    }

private:
    std::unique_ptr<test::ScopedWorkDir> workDir_;
    TextLogView view_;
    std::unique_ptr<EventLog> log_;
};

QTEST_GUILESS_MAIN(TestEventLog)
#include "test_event_log.moc"
