// Reading and writing settings files, without dialogs.
#include "files/SettingsFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <fcntl.h>

using namespace zumir;
using zumir::test::AsBytes;
using zumir::test::Pattern;
using zumir::test::ReadFile;
using zumir::test::ScopedWorkDir;
using zumir::test::WriteFile;

namespace {} // namespace

class SettingsFileIoTest : public QObject {
    Q_OBJECT

private slots:
    // The dialog's folder is the working directory of the moment, through the code page.
    void dialogFolder() {
        ScopedWorkDir dir;
        QCOMPARE(SettingsDialogFolder(), dir.Path());
        const QString folder = QStringLiteral("Папка №2_日本");
        QVERIFY(QDir(dir.Path()).mkdir(folder));
        QVERIFY(QDir::setCurrent(dir.File(folder)));
        QCOMPARE(SettingsDialogFolder(), dir.File(QStringLiteral("Папка №2_??")));
        QVERIFY(QDir::setCurrent(dir.Path()));
    }

    // The file's bytes replace the start of the image; the rest keeps what it held.
    void readReplacesStartOfImage_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << 0;
        QTest::newRow("one byte") << 1;
        QTest::newRow("100 bytes") << 100;
        QTest::newRow("6999 bytes") << 6999;
        QTest::newRow("exactly 7000") << 7000;
        QTest::newRow("longer") << 12000;
    }
    void readReplacesStartOfImage() {
        QFETCH(int, length);
        ScopedWorkDir dir;
        QByteArray content(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            content[i] = static_cast<char>(0x5A ^ (i * 3));
        WriteFile(dir.File("a.zmr"), content);

        const ImageBytes before = Pattern(1);
        ImageBytes image = before;
        QVERIFY(ReadSettingsFile(dir.File("a.zmr"), image));
        const int taken = std::min(length, kImageSize);
        QCOMPARE(AsBytes(image).left(taken), content.left(taken));
        QCOMPARE(AsBytes(image).mid(taken), AsBytes(before).mid(taken));
    }

    void readRefusal_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QTest::newRow("missing") << "missing.zmr" << ENOENT;
        QTest::newRow("cancelled dialog's pattern") << "*.zmr" << EINVAL;
        QTest::newRow("pattern in a folder") << "sub/*.zmr" << EINVAL;
        QTest::newRow("question mark") << "a?.zmr" << EINVAL;
        QTest::newRow("folder") << "sub" << EISDIR;
        QTest::newRow("named pipe") << "pipe.zmr" << kNotAFile;
        QTest::newRow("missing folder") << "nowhere/a.zmr" << ENOENT;
    }
    void readRefusal() {
        QFETCH(QString, name);
        QFETCH(int, error);
        ScopedWorkDir dir;
        QVERIFY(QDir(dir.Path()).mkdir("sub"));
        if (test::IsUnixFileSystem()) {
            QVERIFY(test::MakeNamedPipe(dir.File("pipe.zmr")));
            // A file whose name is the pattern itself still names no file here (Windows takes
            // no such name).
            WriteFile(dir.File("*.zmr"), QByteArray(kImageSize, '\x11'));
            WriteFile(dir.File("sub/*.zmr"), QByteArray(kImageSize, '\x11'));
            WriteFile(dir.File("a?.zmr"), QByteArray(kImageSize, '\x11'));
        } else if (name == "pipe.zmr") {
            QSKIP("no named pipes on this system");
        }

        const ImageBytes before = Pattern(2);
        ImageBytes image = before;
        UniqueFd keep;
        const Outcome<qint64> read = ReadSettingsFile(name, image, &keep);
        QVERIFY(!read);
        QCOMPARE(read.Fault(), (Failure{error, name}));
        QVERIFY(!keep.IsOpen());
        QVERIFY(image == before);
    }

    // A file another program holds without sharing cannot be opened; a file handed over to the
    // caller stays locked until the caller lets it go.
    void readWithoutSharing() {
        ScopedWorkDir dir;
        WriteFile(dir.File("a.zmr"), QByteArray(kImageSize, '\x22'));
        ImageBytes image = Pattern(3);
        const ImageBytes before = image;
        {
            const UniqueFd other = OpenWithoutSharing(dir.File("a.zmr"), O_RDONLY);
            QVERIFY(other.IsOpen());
            QVERIFY(!ReadSettingsFile(dir.File("a.zmr"), image));
            QVERIFY(image == before);
        }
        UniqueFd keep;
        QVERIFY(ReadSettingsFile(dir.File("a.zmr"), image, &keep));
        QVERIFY(keep.IsOpen());
        QCOMPARE(int(image[6999]), 0x22);
        QVERIFY(!OpenWithoutSharing(dir.File("a.zmr"), O_RDONLY).IsOpen());
        keep.Reset();
        QVERIFY(OpenWithoutSharing(dir.File("a.zmr"), O_RDONLY).IsOpen());
        // Without keepOpen the file is closed on return.
        QVERIFY(ReadSettingsFile(dir.File("a.zmr"), image));
        QVERIFY(OpenWithoutSharing(dir.File("a.zmr"), O_RDONLY).IsOpen());
    }

    void writeReplacesWholeFile_data() {
        QTest::addColumn<int>("oldLength");
        QTest::newRow("new file") << -1;
        QTest::newRow("longer old file is cut") << 9000;
        QTest::newRow("shorter old file") << 10;
    }
    void writeReplacesWholeFile() {
        QFETCH(int, oldLength);
        ScopedWorkDir dir;
        if (oldLength >= 0)
            WriteFile(dir.File("a.zmr"), QByteArray(oldLength, '\x77'));
        const ImageBytes image = Pattern(4);
        QVERIFY(WriteSettingsFile(dir.File("a.zmr"), image));
        QCOMPARE(ReadFile(dir.File("a.zmr")), AsBytes(image));
        // No temporary file is left behind.
        QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.zmr"});
    }

    // A link is followed: the file it points to takes the new content.
    void writeThroughLink() {
        ScopedWorkDir dir;
        QVERIFY(QDir(dir.Path()).mkdir("real"));
        WriteFile(dir.File("real/a.zmr"), QByteArray(5, '\x01'));
        if (!test::IsUnixFileSystem())
            QSKIP("no symbolic links on this system");
        QVERIFY(QFile::link(dir.File("real/a.zmr"), dir.File("link.zmr")));
        const ImageBytes image = Pattern(5);
        QVERIFY(WriteSettingsFile(dir.File("link.zmr"), image));
        QVERIFY(QFileInfo(dir.File("link.zmr")).isSymLink());
        QCOMPARE(ReadFile(dir.File("real/a.zmr")), AsBytes(image));
    }

    // Every failure leaves the file that was there whole.
    void writeFailureKeepsOldFile_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("cancelled dialog's pattern") << "*.zmr";
        QTest::newRow("parent is a file") << "plain/a.zmr";
        QTest::newRow("missing folder") << "nowhere/a.zmr";
        QTest::newRow("target is a folder") << "folder.zmr";
        QTest::newRow("held by another program") << "old.zmr";
    }
    void writeFailureKeepsOldFile() {
        QFETCH(QString, target);
        ScopedWorkDir dir;
        const QByteArray old(1234, '\x66');
        WriteFile(dir.File("old.zmr"), old);
        WriteFile(dir.File("plain"), old);
        QVERIFY(QDir(dir.Path()).mkdir("folder.zmr"));
        UniqueFd other = OpenWithoutSharing(dir.File("old.zmr"), O_RDONLY);
        QVERIFY(other.IsOpen());

        QVERIFY(!WriteSettingsFile(dir.File(target), Pattern(6)));
        // Let go before reading it back: on Windows no one reads a file held without sharing.
        other.Reset();
        QCOMPARE(ReadFile(dir.File("old.zmr")), old);
        QCOMPARE(ReadFile(dir.File("plain")), old);
        QVERIFY(QFileInfo(dir.File("folder.zmr")).isDir());
        QVERIFY(!QFile::exists(dir.File("*.zmr")));
        QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"old.zmr", "plain"}));
    }

    // A write that falls short (here: the file size limit, which binds root too) fails and
    // leaves the old file whole.
    void shortWriteKeepsOldFile() {
        if (!test::ScopedFileSizeLimit::Supported())
            QSKIP("no file size limit on this system");
        ScopedWorkDir dir;
        const QByteArray old(3000, '\x66');
        WriteFile(dir.File("old.zmr"), old);

        bool written = true;
        {
            const test::ScopedFileSizeLimit limit(4096);
            written = WriteSettingsFile(dir.File("old.zmr"), Pattern(7)).Ok();
        }

        QVERIFY(!written);
        QCOMPARE(ReadFile(dir.File("old.zmr")), old);
        QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.zmr"});
    }
};

QTEST_MAIN(SettingsFileIoTest)
#include "test_settings_file_io.moc"
