// The event log over a display-free view: loading "log.txt" in its four encodings, the line
// breaks, the start lines, and saving it back without ever losing the earlier file.
#include "log/EventLog.h"
#include "platform/AnsiCodePage.h"
#include "platform/Error.h"
#include "platform/FileAccess.h"
#include "platform/Regional.h"
#include "tests/log/EventLogTestText.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTest>

#include <fcntl.h>
#include <optional>

using namespace zumir;
using zumir::test::EncodeWithoutMark;
using zumir::test::kEntry;
using zumir::test::kExitWord;
using zumir::test::ReadFile;
using zumir::test::WorkDirEntries;
using zumir::test::WriteFile;

Q_DECLARE_METATYPE(zumir::LogEncoding)

namespace {

// The three lines OpenLog adds, checked against the clock read around the call.
void CheckStartLines(const QStringList& lines, const QString& dateBefore, const QString& timeBefore,
                     const QString& timeAfter) {
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("------------"));
    QCOMPARE(lines[1], dateBefore);
    QVERIFY2(lines[2] == timeBefore + kEntry || lines[2] == timeAfter + kEntry,
             qPrintable(lines[2]));
}

// Holds the writers' lock of a file as another run of the program (or `flock -x`) would: flock
// on Linux, LockFileEx on Windows.
class LockHolder {
public:
    explicit LockHolder(const QString& path) : fd_(OpenFile(path, O_RDONLY)) {
        locked_ = fd_.IsOpen() && TryLockFile(fd_.Get()) == 0;
    }
    bool Locked() const { return locked_; }

private:
    UniqueFd fd_;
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
        if (!test::CanReplaceOpenFiles())
            QSKIP("this file system cannot replace the open log: it is appended to as it is");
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
        if (kind != "file" && kind != "dir" && !test::IsUnixFileSystem())
            QSKIP("no symbolic links on this system");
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
        if (earlier != expectedPrefix && !test::CanReplaceOpenFiles())
            QSKIP("this file system cannot replace the open log: it is appended to as it is");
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
        std::optional<test::ScopedFileSizeLimit> limit;
        if (obstacle == "file size limit") {
            if (!test::ScopedFileSizeLimit::Supported())
                QSKIP("no file size limit on this system");
            // The disk fills five bytes into the exit line.
            limit.emplace(written.size() + 5);
        } else if (obstacle == "lock") {
            other = std::make_unique<LockHolder>(QStringLiteral("log.txt"));
            QVERIFY(other->Locked());
        } else if (obstacle == "link into nowhere") {
            if (!test::IsUnixFileSystem())
                QSKIP("no symbolic links on this system");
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
        limit.reset();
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

    // An earlier file too big to be checked before the start goes on is written anew with CR LF
    // breaks in the background; the lines logged meanwhile are kept. A change its first or last
    // lines show is begun at the start and finished by the close, however soon that comes.
    void bigEarlierFileIsWrittenAnewInTheBackground_data() {
        QTest::addColumn<bool>("lfThroughout");
        QTest::newRow("LF breaks throughout") << true;
        QTest::newRow("LF after the last line only") << false;
    }
    void bigEarlierFileIsWrittenAnewInTheBackground() {
        if (!test::CanReplaceOpenFiles())
            QSKIP("this file system cannot replace the open log: it is appended to as it is");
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
        if (!test::CanReplaceOpenFiles())
            QSKIP("this file system cannot replace the open log: it is appended to as it is");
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
