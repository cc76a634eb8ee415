// The Windows side of platform/ as the rest of the program relies on it, asked directly: files by
// Unicode paths (open, status and identity, a read at an offset, the writers' lock, the owner),
// the safe replace (a failed finish, a target the rename may not replace), the regional texts,
// text to a pipe and to a console, and the console's control events as stop requests.
#include "platform/ConsoleText.h"
#include "platform/FileAccess.h"
#include "platform/Regional.h"
#include "platform/SafeReplace.h"
#include "platform/StopSignals.h"
#include "platform/WriteAll.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <stdexcept>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

using namespace zumir;
using zumir::test::ReadFile;
using zumir::test::WorkDirEntries;
using zumir::test::WriteFile;

namespace {

const QString kFolder = QStringLiteral("Папка Ж");
const QString kFile = QStringLiteral("Папка Ж/журнал №1.txt");

ContentProducer Content(const QByteArray& bytes) {
    return [bytes](const ByteSink& sink) { sink(bytes); };
}

// Gives the file to another owner (the system account): true when the file then has that
// owner. Not where this process may not, nor where the system keeps no owner for the file (Wine
// on a file system without extended attributes).
bool GiveToSystem(const QString& path) {
    PSID system = nullptr;
    if (!::ConvertStringSidToSidW(L"S-1-5-18", &system))
        return false;
    std::wstring name = QDir::toNativeSeparators(QDir::current().filePath(path)).toStdWString();
    bool given = ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                         system, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    given = given &&
            ::GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                    nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
            owner && ::EqualSid(owner, system);
    ::LocalFree(descriptor);
    ::LocalFree(system);
    return given;
}

} // namespace

class TestWindowsPlatform : public QObject {
    Q_OBJECT

private slots:
    void init() { workDir_ = std::make_unique<test::ScopedWorkDir>(); }
    void cleanup() { workDir_.reset(); }

    // A Cyrillic folder and name reach the system whole: what is written through a descriptor
    // is the file the toolkit finds under that name, status and identity agree whichever way
    // they are asked, and a read at an offset leaves the file's position alone.
    void unicodePathsOpenReadAndIdentify() {
        QCOMPARE(MakeFolder(kFolder), 0);
        QCOMPARE(MakeFolder(kFolder), EEXIST);
        {
            UniqueFd fd = OpenFile(kFile, O_WRONLY | O_CREAT | O_EXCL);
            QVERIFY(fd.IsOpen());
            QCOMPARE(WriteAll(fd.Get(), QByteArray("0123456789\r\n")), 0);
            QCOMPARE(CloseFile(fd), 0);
        }
        QVERIFY(!OpenFile(kFile, O_WRONLY | O_CREAT | O_EXCL).IsOpen());
        QCOMPARE(errno, EEXIST);
        QCOMPARE(ReadFile(QDir::current().filePath(kFile)), QByteArray("0123456789\r\n"));

        FileStatus named, folder, opened;
        QCOMPARE(StatusOfPath(kFile, named), 0);
        QVERIFY(named.regular && !named.directory);
        QCOMPARE(named.size, 12);
        QCOMPARE(StatusOfPath(kFolder, folder), 0);
        QVERIFY(folder.directory && !folder.regular);
        QVERIFY(folder.identity != named.identity);
        QCOMPARE(StatusOfPath(QStringLiteral("нет такого.txt"), opened), ENOENT);

        UniqueFd fd = OpenFile(kFile, O_RDONLY);
        QVERIFY(fd.IsOpen());
        QCOMPARE(StatusOfFile(fd.Get(), opened), 0);
        QVERIFY(opened.identity == named.identity);
        char buffer[8] = {};
        qint64 got = 0;
        QCOMPARE(ReadAt(fd.Get(), 4, buffer, 4, got), 0);
        QCOMPARE(QByteArray(buffer, int(got)), QByteArray("4567"));
        QCOMPARE(ReadAt(fd.Get(), 10, buffer, 8, got), 0);
        QCOMPARE(QByteArray(buffer, int(got)), QByteArray("\r\n"));
        // The position is still at the start: an ordinary read begins there.
        QCOMPARE(::_read(fd.Get(), buffer, 2), 2);
        QCOMPARE(QByteArray(buffer, 2), QByteArray("01"));

        // A folder opened as a file is a folder, as on Linux.
        QVERIFY(!OpenFile(kFolder, O_RDONLY).IsOpen());
        QCOMPARE(errno, EISDIR);
        fd.Reset();
        QCOMPARE(RemoveFile(kFile), 0);
        QCOMPARE(RemoveFile(kFile), ENOENT);
    }

    // The writers' lock is one byte far beyond the end: one writer at a time, while everyone
    // may still read (Windows' locks are mandatory, so a lock on the bytes would stop readers).
    void writersLockLeavesReadersAlone() {
        WriteFile(QStringLiteral("log.txt"), QByteArray("earlier\r\n"));
        UniqueFd first = OpenFile(QStringLiteral("log.txt"), O_RDWR | O_APPEND);
        UniqueFd second = OpenFile(QStringLiteral("log.txt"), O_RDONLY);
        QVERIFY(first.IsOpen() && second.IsOpen());
        QCOMPARE(TryLockFile(first.Get()), 0);
        QCOMPARE(TryLockFile(second.Get()), EWOULDBLOCK);
        char buffer[16] = {};
        qint64 got = 0;
        QCOMPARE(ReadAt(second.Get(), 0, buffer, sizeof buffer, got), 0);
        QCOMPARE(QByteArray(buffer, int(got)), QByteArray("earlier\r\n"));
        QCOMPARE(ReadFile(QStringLiteral("log.txt")), QByteArray("earlier\r\n"));
        QCOMPARE(WriteAll(first.Get(), QByteArray("line\r\n")), 0);
        UnlockFile(first.Get());
        QCOMPARE(TryLockFile(second.Get()), 0);
        UnlockFile(second.Get());
        // The close lets go as well.
        QCOMPARE(TryLockFile(first.Get()), 0);
        QCOMPARE(CloseFile(first), 0);
        QCOMPARE(TryLockFile(second.Get()), 0);
        QCOMPARE(ReadFile(QStringLiteral("log.txt")), QByteArray("earlier\r\nline\r\n"));
    }

    // Only a plain file of this user may be written anew whole.
    void ownRegularFile() {
        WriteFile(QStringLiteral("mine.txt"), "x");
        QVERIFY(QDir().mkdir(QStringLiteral("folder")));
        QVERIFY(IsOwnRegularFile(QStringLiteral("mine.txt")));
        QVERIFY(!IsOwnRegularFile(QStringLiteral("folder")));
        QVERIFY(!IsOwnRegularFile(QStringLiteral("missing.txt")));
        WriteFile(QStringLiteral("theirs.txt"), "x");
        if (!GiveToSystem(QStringLiteral("theirs.txt")))
            QSKIP("no file of another owner can be made here (Wine keeps no owner on this "
                  "file system)");
        QVERIFY(!IsOwnRegularFile(QStringLiteral("theirs.txt")));
    }

    // A finishing part that fails leaves the old file and no temporary.
    void failedFinishKeepsTheOldFile() {
        WriteFile(QStringLiteral("a.txt"), "earlier");
        SafeReplaceOptions options;
        options.finish = [](const ByteSink& sink) {
            sink(QByteArrayView("half"));
            throw std::runtime_error("the rest cannot be read");
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, (void)SafeReplace(QStringLiteral("a.txt"),
                                                                       Content("new"), options));
        QCOMPARE(ReadFile(QStringLiteral("a.txt")), QByteArray("earlier"));
        QCOMPARE(WorkDirEntries(), QStringList{QStringLiteral("a.txt")});
        QCOMPARE(SafeReplace(QStringLiteral("a.txt"), Content("new"), {}), 0);
        QCOMPARE(ReadFile(QStringLiteral("a.txt")), QByteArray("new"));
    }

    // A read-only file is not replaced (as MoveFileEx would not), and nothing is left behind.
    void readOnlyTargetIsRefused() {
        WriteFile(QStringLiteral("a.txt"), "earlier");
        const std::wstring name =
            QDir::toNativeSeparators(QDir::current().filePath(QStringLiteral("a.txt")))
                .toStdWString();
        QVERIFY(::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
        const HANDLE writer = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (writer != INVALID_HANDLE_VALUE) {
            ::CloseHandle(writer);
            ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
            QSKIP("a read-only file may be written here (Wine run as root)");
        }
        const int error = SafeReplace(QStringLiteral("a.txt"), Content("new"));
        QVERIFY(::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL));
        QCOMPARE(error, EACCES);
        QCOMPARE(ReadFile(QStringLiteral("a.txt")), QByteArray("earlier"));
        QCOMPARE(WorkDirEntries(), QStringList{QStringLiteral("a.txt")});
    }

    // The date and time texts are the user's regional formats, as the toolkit reads them from
    // the system on its own (the short date, the long time).
    void regionalTexts() {
        const QLocale user = QLocale::system();
        const QTime before = QTime::currentTime();
        const QString date = DateText();
        const QString time = TimeText();
        const QTime after = QTime::currentTime();
        QVERIFY2(
            time == user.toString(before, QLocale::LongFormat) ||
                time == user.toString(after, QLocale::LongFormat),
            qPrintable(time + QStringLiteral(" / ") + user.toString(after, QLocale::LongFormat)));
        QCOMPARE(date, user.toString(QDate::currentDate(), QLocale::ShortFormat));
    }

    // A pipe gets UTF-8 with the line breaks as given (no "\r" added by the C library).
    void textToAPipeIsUtf8() {
        int ends[2] = {-1, -1};
        QCOMPARE(::_pipe(ends, 4096, _O_BINARY), 0);
        WriteConsoleText(ends[1], QStringLiteral("Пульт №2\nготов\n"));
        ::_close(ends[1]);
        QByteArray got(256, '\0');
        const int n = ::_read(ends[0], got.data(), 256);
        ::_close(ends[0]);
        QCOMPARE(got.left(n), QStringLiteral("Пульт №2\nготов\n").toUtf8());
    }

    // A console gets the text as Unicode, whatever its code page: what it then holds is read
    // back from its screen.
    void textToAConsoleIsUnicode() {
        if (!::GetConsoleWindow() && !::AllocConsole())
            QSKIP("no console can be had here");
        const HANDLE out =
            ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (out == INVALID_HANDLE_VALUE)
            QSKIP("the console's screen cannot be opened here");
        ::SetConsoleOutputCP(1252);
        CONSOLE_SCREEN_BUFFER_INFO before{};
        if (!::GetConsoleScreenBufferInfo(out, &before)) {
            ::CloseHandle(out);
            QSKIP("the console's screen cannot be read here");
        }
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(out), _O_BINARY);
        QVERIFY(fd >= 0);
        const QString text = QStringLiteral("Пульт ЗУМИР");
        WriteConsoleText(fd, text);
        wchar_t shown[32] = {};
        DWORD read = 0;
        QVERIFY(::ReadConsoleOutputCharacterW(out, shown, DWORD(text.size()),
                                              before.dwCursorPosition, &read));
        ::_close(fd);
        QCOMPARE(QString::fromWCharArray(shown, int(read)), text);
    }

    // Ctrl+C and Ctrl+Break on the console become the interrupt request, called on a thread of
    // the handler's own.
    void consoleControlEventsStop() {
        if (!::GetConsoleWindow() && !::AllocConsole())
            QSKIP("no console can be had here");
        std::atomic<int> interrupts{0};
        std::atomic<DWORD> thread{0};
        StopSignals watch({StopRequest::Interrupt}, [&](StopRequest request) {
            thread = ::GetCurrentThreadId();
            if (request == StopRequest::Interrupt)
                ++interrupts;
        });
        if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0))
            QSKIP("the console sends no control events here");
        QTRY_COMPARE_WITH_TIMEOUT(interrupts.load(), 1, 5000);
        QVERIFY(thread != ::GetCurrentThreadId());
        QCOMPARE(ExitCodeOf(StopRequest::Interrupt), 130);
    }

private:
    std::unique_ptr<test::ScopedWorkDir> workDir_;
};

QTEST_GUILESS_MAIN(TestWindowsPlatform)
#include "test_windows_platform.moc"
