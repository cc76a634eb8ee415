// The window where only Linux can set the scene: the close's copy of a log it cannot save, with
// the state and temporary folders as XDG_STATE_HOME, HOME and TMPDIR name them. The portable
// window cases are in test_main_window.
#include "app/AppSetup.h"
#include "app/MemoLogView.h"
#include "app/Unit1.h"
#include "log/EventLog.h"
#include "model/RunState.h"
#include "platform/AnsiCodePage.h"
#include "platform/SerialLinux.h"
#include "tests/log/EventLogTestText.h"
#include "tests/support/FormFixture.h"
#include "tests/support/SerialFake.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <optional>

using namespace zumir;
using zumir::test::ExitLines;
using zumir::test::kExitWord;
using zumir::test::ReadFile;

class TestMainWindowLinux : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }

    // The error box of a close that cannot save the log offers "Закрыть" beside "ОК": the whole
    // log (the earlier lines, also those the memo has not taken in, and this run's) goes to a
    // file in the user's state folder, else to a new file of its own in the system's temporary
    // folder; a last box says where, or that this run's lines are lost, and the window closes
    // whatever could be written.
    void closeWithTheLogCopied_data() {
        QTest::addColumn<bool>("stateHomeSet");
        QTest::addColumn<bool>("stateUsable");
        QTest::addColumn<bool>("temporaryUsable");
        QTest::newRow("XDG_STATE_HOME") << true << true << true;
        QTest::newRow("~/.local/state") << false << true << true;
        QTest::newRow("state folder unusable: temporary folder") << true << false << true;
        QTest::newRow("nothing writable: the lines are lost") << true << false << false;
    }
    void closeWithTheLogCopied() {
        QFETCH(bool, stateHomeSet);
        QFETCH(bool, stateUsable);
        QFETCH(bool, temporaryUsable);
        QTemporaryDir home;
        // A folder below a regular file can be neither made nor written, whoever runs the test.
        test::WriteFile(home.filePath(QStringLiteral("file")), QByteArray("x"));
        const QString stateHome =
            home.filePath(stateUsable ? QStringLiteral("state") : QStringLiteral("file/state"));
        const QString temporary =
            home.filePath(temporaryUsable ? QStringLiteral("tmp") : QStringLiteral("file/tmp"));
        QDir().mkpath(home.filePath(QStringLiteral("tmp")));
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedState = qgetenv("XDG_STATE_HOME");
        const bool hadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        const QByteArray savedTemporary = qgetenv("TMPDIR");
        const bool hadTemporary = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("HOME", QFile::encodeName(home.path()));
        if (stateHomeSet)
            qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome));
        else
            qunsetenv("XDG_STATE_HOME");
        const QString folder = !stateUsable   ? temporary
                               : stateHomeSet ? stateHome + QStringLiteral("/zumir")
                                              : home.filePath(QStringLiteral(".local/state/zumir"));

        test::ScopedPortsFolder ports;
        test::ScopedWorkDir dir;
        // An earlier log of more lines than the memo takes at the start, with the LF breaks of
        // a file made elsewhere.
        constexpr int kEarlier = 3 * MemoLogView::kLinesPerPortion;
        QString earlier;
        for (int i = 0; i < kEarlier; ++i)
            earlier += QStringLiteral("%1 Прочитано\n").arg(i);
        {
            QFile file(QStringLiteral("log.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ToAnsi(earlier));
        }
        RunState state;
        LinuxSerialSystem serial;
        TForm1 form(state, serial);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.Log().View().HasOlderLines());
        QVERIFY(!form.Memo1->toPlainText().startsWith(QStringLiteral("0 Прочитано")));
        QVERIFY(QFile::remove(QStringLiteral("log.txt")));
        QVERIFY(QDir().mkdir(QStringLiteral("log.txt")));

        QStringList buttons, messages;
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || messages.contains(box->text()))
                return;
            messages << box->text();
            if (messages.size() == 1) {
                for (QAbstractButton* button : box->buttons())
                    buttons << button->text();
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == QStringLiteral("Закрыть"))
                        QTest::mouseClick(button, Qt::LeftButton);
            } else {
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            }
        });
        timer->start(10);
        // Set only now: the test's own temporary folders were made before.
        qputenv("TMPDIR", QFile::encodeName(temporary));
        form.windowHandle()->close();
        delete timer;

        if (hadState)
            qputenv("XDG_STATE_HOME", savedState);
        else
            qunsetenv("XDG_STATE_HOME");
        if (hadTemporary)
            qputenv("TMPDIR", savedTemporary);
        else
            qunsetenv("TMPDIR");
        qputenv("HOME", savedHome);

        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages[0].startsWith(QStringLiteral("Не удаётся записать файл \"log.txt\": ")),
                 qPrintable(messages[0]));
        buttons.sort();
        QCOMPARE(buttons, QStringList({QStringLiteral("Закрыть"), QStringLiteral("ОК")}));
        QVERIFY(!form.isVisible());
        if (!stateUsable && !temporaryUsable) {
            QCOMPARE(messages[1],
                     QStringLiteral("Журнал не удалось записать ни в файл \"log.txt\", ни в папку "
                                    "\"%1/zumir\", ни в папку \"%2\". Строки этого запуска "
                                    "потеряны.")
                         .arg(stateHome, temporary));
            return;
        }
        const QStringList copies = QDir(folder).entryList(QDir::Files);
        QCOMPARE(copies.size(), 1);
        const QString copy = QDir(folder).filePath(copies[0]);
        QVERIFY2(copies[0].startsWith(stateUsable ? QStringLiteral("log_")
                                                  : QStringLiteral("zumir-log_")),
                 qPrintable(copies[0]));
        QVERIFY2(messages[1].contains(copy), qPrintable(messages[1]));
        const QByteArray copied = ReadFile(copy);
        QCOMPARE(copied, ToAnsi(form.Log().View().Text()));
        const QString text = FromAnsi(copied);
        QVERIFY(
            text.startsWith(QString(earlier).replace(QStringLiteral("\n"), QStringLiteral("\r\n")) +
                            QStringLiteral("------------\r\n")));
        QCOMPARE(ExitLines(QString(text).remove(u'\r')), 1);
        QVERIFY(text.endsWith(kExitWord + QStringLiteral("\r\n")));
    }

    // A log that cannot be appended to at the start is said at once, as a plain line of the view
    // after the start lines, with the cause; the lines stay in the view and reach the file once
    // it takes them. The log held by another program gets its box instead (test_main_window).
    void logThatTakesNoLineIsSaidAtTheStart_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("cause");
        QTest::newRow("a folder named log.txt") << "folder"
                                                << "это папка, а не файл";
        QTest::newRow("a link to /dev/full") << "full"
                                             << "недостаточно места на диске";
        QTest::newRow("a read-only folder") << "read-only folder"
                                            << "отказано в доступе";
        QTest::newRow("a read-only log.txt") << "read-only file"
                                             << "отказано в доступе";
        QTest::newRow("no room left for the file") << "size limit"
                                                   << "файл слишком велик";
    }
    void logThatTakesNoLineIsSaidAtTheStart() {
        QFETCH(QString, obstacle);
        QFETCH(QString, cause);
        test::ScopedPortsFolder ports;
        test::ScopedWorkDir dir;
        const QString log = dir.File(QStringLiteral("log.txt"));
        const QByteArray earlier("earlier\r\n");
        if (obstacle == u"folder")
            QVERIFY(QDir().mkdir(log));
        if (obstacle == u"full")
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), log));
        if (obstacle == u"read-only file" || obstacle == u"size limit")
            test::WriteFile(log, earlier);
        if (obstacle == u"read-only file")
            QVERIFY(QFile::setPermissions(log, QFileDevice::ReadOwner));
        if (obstacle == u"read-only folder")
            QVERIFY(
                QFile::setPermissions(dir.Path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        std::optional<test::ScopedFilePermissions> obeyed;
        if (obstacle.startsWith(QStringLiteral("read-only"))) {
            obeyed.emplace();
            if (!obeyed->Active())
                QSKIP("file permissions cannot be made to bind here");
        }
        std::optional<test::ScopedFileSizeLimit> limit;
        if (obstacle == u"size limit") {
            if (!test::ScopedFileSizeLimit::Supported())
                QSKIP("no file size limit on this system");
            limit.emplace(earlier.size());
        }

        RunState state;
        FakeSerialSystem serial; // no ports: the start lines alone
        std::unique_ptr<TForm1> form;
        const QString box =
            test::CaptureErrorBox([&] { form = std::make_unique<TForm1>(state, serial); });
        QVERIFY2(box.isNull(), qPrintable(box));
        const QStringList lines = test::SplitLogLines(form->Log().View().Text());
        const qsizetype start =
            obstacle.contains(QStringLiteral("file")) || obstacle == u"size limit" ? 1 : 0;
        QVERIFY2(lines.size() == start + 4, qPrintable(lines.join(u'|')));
        QCOMPARE(lines[start], QStringLiteral("------------"));
        QVERIFY(test::IsTimedLine(lines[start + 2], QStringLiteral(" Вход в программу")));
        QCOMPARE(lines[start + 3],
                 QStringLiteral("Журнал не записывается в файл %1: %2").arg(log, cause));
        // The view shows it as the window's last paragraph.
        QCOMPARE(form->Memo1->document()->lastBlock().previous().text(), lines.last());
        QVERIFY(form->Log().HasUnwrittenLines());

        // Once the obstacle is gone, the lines (the notice too) reach the file, after what it held.
        limit.reset();
        obeyed.reset();
        if (obstacle == u"folder")
            QVERIFY(QDir().rmdir(log));
        if (obstacle == u"full")
            QVERIFY(QFile::remove(log));
        if (obstacle == u"read-only file")
            QVERIFY(QFile::setPermissions(log, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        if (obstacle == u"read-only folder")
            QVERIFY(QFile::setPermissions(dir.Path(), QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner));
        QTRY_VERIFY(!form->Log().HasUnwrittenLines());
        QCOMPARE(form->Log().UnwrittenError(), 0);
        QCOMPARE(test::SplitLogLines(FromAnsi(ReadFile(log))), lines);
    }

    // A log that takes its lines says nothing of the kind.
    void writableLogGetsNoNotice() {
        test::ScopedPortsFolder ports;
        test::ScopedWorkDir dir;
        RunState state;
        FakeSerialSystem serial;
        TForm1 form(state, serial);
        QCOMPARE(form.Log().UnwrittenError(), 0);
        const QStringList lines = test::SplitLogLines(form.Log().View().Text());
        QCOMPARE(lines.size(), 3);
        QVERIFY(test::IsTimedLine(lines.last(), QStringLiteral(" Вход в программу")));
    }

    // The hidden temporaries that saves and backups killed before they ended left in the working
    // folder and in "backups" are removed by the next start, as the log's are; those of a
    // process that runs and every other file stay.
    void startRemovesWhatKilledSavesLeft() {
        test::ScopedPortsFolder ports;
        test::ScopedWorkDir dir;
        QVERIFY(QDir().mkdir(dir.File(QStringLiteral("backups"))));
        const QString dead = QString::number(test::DeadPid());
        const QString living = QString::number(QCoreApplication::applicationPid());
        const QStringList stale = {
            QStringLiteral(".pult.zmr.%1-0").arg(dead),
            QStringLiteral(".таблица.csv.%1-0").arg(dead),
            QStringLiteral("backups/.2024-03-07_09-05-02_COM3.zmr.%1-0").arg(dead),
        };
        const QStringList kept = {
            QStringLiteral(".pult.zmr.%1-0").arg(living),
            QStringLiteral("pult.zmr"),
            QStringLiteral(".notes.txt.%1-0").arg(dead),
            QStringLiteral("backups/2024-03-07_09-05-02_COM3.zmr"),
        };
        for (const QString& name : stale + kept)
            test::WriteFile(dir.File(name), QByteArray(7000, 'x'));
        RunState state;
        FakeSerialSystem serial;
        TForm1 form(state, serial);
        for (const QString& name : stale)
            QVERIFY2(!QFile::exists(dir.File(name)), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFile::exists(dir.File(name)), qPrintable(name));
    }
};

QTEST_MAIN(TestMainWindowLinux)
#include "test_main_window_linux.moc"
