// The Windows build of the command-line tool run as a program: every output reaches a console as
// Unicode through the one console writer, and a file or pipe gets the same bytes as on Linux (the
// CSV's lines end in CR LF once, every other line in LF).
#include "files/CsvTable.h"
#include "tests/support/TestSupport.h"
#include "tools/zumir-console-sim/SampleImage.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <memory>

#include <windows.h>

using namespace zumir;
using zumir::test::AsBytes;
using zumir::test::ReadFile;
using zumir::test::WriteFile;

namespace {

QString Tool() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/" ZUMIR_TOOL_FROM_TESTS);
}

// The tool's run with its standard output in a file: what the file holds.
QByteArray OutputInFile(const QStringList& arguments) {
    QProcess tool;
    tool.setStandardOutputFile(QStringLiteral("out.txt"));
    tool.start(Tool(), arguments);
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return "failed: " + tool.errorString().toUtf8() + " " + tool.readAllStandardError();
    return ReadFile(QStringLiteral("out.txt"));
}

} // namespace

class TestWineTool : public QObject {
    Q_OBJECT

private slots:
    void init() { workDir_ = std::make_unique<test::ScopedWorkDir>(); }
    void cleanup() { workDir_.reset(); }

    // Redirected, every output is the bytes Linux gives: the table of "show --csv" ends each
    // line in CR LF once (not CR CR LF), the text and JSON outputs in LF alone.
    void redirectedOutputIsTheSameEverywhere_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("table");
        QTest::newRow("show --csv")
            << QStringList{QStringLiteral("show"), QStringLiteral("a.zmr"), QStringLiteral("--csv")}
            << true;
        QTest::newRow("show") << QStringList{QStringLiteral("show"), QStringLiteral("a.zmr")}
                              << false;
        QTest::newRow("show --json") << QStringList{QStringLiteral("show"), QStringLiteral("a.zmr"),
                                                    QStringLiteral("--json")}
                                     << false;
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << false;
    }

    void redirectedOutputIsTheSameEverywhere() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, table);
        WriteFile(QStringLiteral("a.zmr"), AsBytes(sim::SampleImage()));
        const QByteArray out = OutputInFile(arguments);
        QVERIFY2(!out.startsWith("failed: "), out.constData());
        QVERIFY(!out.contains("\r\r"));
        QVERIFY(out.contains(QStringLiteral("Блок связи").toUtf8()) || !table);
        if (table) {
            QCOMPARE(out, CsvFromImage(sim::SampleImage()).mid(3)); // without its mark
            QCOMPARE(out.count("\r\n"), out.count('\n'));
        } else {
            QVERIFY(!out.contains('\r'));
            QVERIFY(out.endsWith('\n'));
        }
    }

    // On a console every output is Unicode, the CSV and JSON too: the Cyrillic names are read
    // back from the console's screen whatever its code page.
    void consoleGetsUnicode_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("table") << QString();
        QTest::newRow("--csv") << QStringLiteral("--csv");
        QTest::newRow("--json") << QStringLiteral("--json");
    }

    void consoleGetsUnicode() {
        QFETCH(QString, option);
        if (!::GetConsoleWindow() && !::AllocConsole())
            QSKIP("no console can be had here");
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const HANDLE screen = ::CreateConsoleScreenBuffer(
            GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
            CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (screen == INVALID_HANDLE_VALUE)
            QSKIP("no console screen can be made here");
        ::SetConsoleOutputCP(1252);
        WriteFile(QStringLiteral("a.zmr"), AsBytes(sim::SampleImage()));
        QStringList arguments{QStringLiteral("show"), QStringLiteral("a.zmr")};
        if (!option.isEmpty())
            arguments << option;
        QProcess tool;
        tool.setCreateProcessArgumentsModifier([screen](QProcess::CreateProcessArguments* args) {
            args->inheritHandles = true;
            args->startupInfo->dwFlags |= STARTF_USESTDHANDLES;
            args->startupInfo->hStdOutput = screen;
            args->startupInfo->hStdError = screen;
            args->startupInfo->hStdInput = nullptr;
        });
        tool.start(Tool(), arguments);
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        CONSOLE_SCREEN_BUFFER_INFO info{};
        QVERIFY(::GetConsoleScreenBufferInfo(screen, &info));
        const DWORD cells = DWORD(info.dwSize.X) * DWORD(info.dwCursorPosition.Y + 1);
        std::wstring shown(cells, L' ');
        DWORD read = 0;
        QVERIFY(::ReadConsoleOutputCharacterW(screen, shown.data(), cells, COORD{0, 0}, &read));
        ::CloseHandle(screen);
        const QString text = QString::fromWCharArray(shown.data(), int(read));
        for (const QString& name :
             {QStringLiteral("Вход"), QStringLiteral("Склад"), QStringLiteral("Блок связи")})
            QVERIFY2(text.contains(name), qPrintable(text.simplified()));
    }

private:
    std::unique_ptr<test::ScopedWorkDir> workDir_;
};

QTEST_GUILESS_MAIN(TestWineTool)
#include "test_wine_tool.moc"
