// The event log over a display-free view: loading "log.txt" in its four encodings, the line
// breaks, the start lines, and saving it back without ever losing the earlier file.
#include "log/EventLog.h"
#include "platform/AnsiCodePage.h"
#include "platform/Error.h"
#include "platform/Regional.h"
#include "tests/support/TestSupport.h"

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

Q_DECLARE_METATYPE(zumir::LogEncoding)

namespace {

const QString kEntry = QStringLiteral(" Вход в программу");
// ">>ВЫХОД"
const QString kExitWord = QStringLiteral(">>ВЫХОД");

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray Encode(const QString& text, LogEncoding encoding) {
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
        view_ = TextLogView();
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
            << QByteArray("\xFF\xFE") + Encode(text, LogEncoding::Utf16LE) << text
            << LogEncoding::Utf16LE;
        QTest::newRow("utf-16be mark")
            << QByteArray("\xFE\xFF") + Encode(text, LogEncoding::Utf16BE) << text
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
            << QByteArray("\xFF\xFE") + Encode(wide, LogEncoding::Utf16LE) << wide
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
        QCOMPARE(saved.mid(file.size()), Encode(view_.Text().mid(loaded.size()), encoding));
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
        const ssize_t n = ::read(reader, got.data(), got.size());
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

    void saveResolvesTheNameAgain() {
        log_->OpenLog();
        test::ScopedWorkDir moved;
        log_->SaveLog();
        QCOMPARE(ReadFile(moved.File(QStringLiteral("log.txt"))), ToAnsi(view_.Text()));
        QVERIFY(!QFile::exists(workDir_->File(QStringLiteral("log.txt"))));
    }

    void lockedFileStopsTheLoad() {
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
        QCOMPARE(view_.Text(), QString());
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
        QCOMPARE(lines.size(), 3); // two exit lines and the final break
        QVERIFY(lines[0].endsWith(kExitWord));
        QVERIFY(lines[1].endsWith(kExitWord));
        QCOMPARE(lines[2], QString());
    }

    // A writable "log.txt" in a folder that takes no new file beside it is not written over in
    // place: a disk that fills part-way would cut the earlier lines. The save fails and the file
    // stays as it was. Run as another user in a child process.
    void saveInAFolderThatTakesNoNewFile_data() {
        QTest::addColumn<unsigned>("folderMode");
        QTest::newRow("folder not writable") << 0755u;
        QTest::newRow("sticky folder, file of another user") << 01777u;
    }
    void saveInAFolderThatTakesNoNewFile() {
        QFETCH(unsigned, folderMode);
        if (::geteuid() != 0)
            QSKIP("needs root to act as another user");
        WriteFile(QStringLiteral("log.txt"), QByteArray("earlier\r\n"));
        QVERIFY(::chmod("log.txt", 0666) == 0);
        QVERIFY(::chmod(".", folderMode) == 0);
        log_->OpenLog();
        log_->LogEvent(kExitWord);

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            int code = 3;
            if (::setuid(65534) == 0) {
                try {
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
        QCOMPARE(WEXITSTATUS(status), 1);
        QCOMPARE(ReadFile(QStringLiteral("log.txt")), QByteArray("earlier\r\n"));
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("log.txt")});
    }

    void failedSaveLeavesTheEarlierFile_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("write fails part-way") << "file size limit";
        QTest::newRow("file held by another program") << "lock";
        QTest::newRow("directory not there") << "link into nowhere";
        QTest::newRow("directory of that name") << "directory";
    }
    void failedSaveLeavesTheEarlierFile() {
        QFETCH(QString, obstacle);
        // An earlier file big enough that a limited write stops in the middle of the new one.
        QByteArray earlier;
        for (int i = 0; i < 2000; ++i)
            earlier += "12:00:00 " + ToAnsi(QStringLiteral("Прочитано")) + "\r\n";
        WriteFile(QStringLiteral("log.txt"), earlier);
        log_->OpenLog();
        log_->LogEvent(kExitWord);

        QString checked = QStringLiteral("log.txt");
        std::unique_ptr<LockHolder> other;
        rlimit saved{};
        if (obstacle == "file size limit") {
            QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limited = saved;
            limited.rlim_cur = static_cast<rlim_t>(earlier.size() / 2);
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
        QCOMPARE(ReadFile(checked), earlier);
        // No half-written file is left behind either.
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 before);
        // The view keeps every line for a later try.
        QVERIFY(view_.Text().endsWith(kExitWord + QStringLiteral("\r\n")));
    }

private:
    std::unique_ptr<test::ScopedWorkDir> workDir_;
    TextLogView view_;
    std::unique_ptr<EventLog> log_;
};

QTEST_GUILESS_MAIN(TestEventLog)
#include "test_event_log.moc"
