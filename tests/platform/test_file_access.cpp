// The descriptor loops and the new-file names of platform/FileAccess, on every system: a read at
// an offset to the end, a whole write, and a new name that never replaces a file.
#include "platform/FileAccess.h"
#include "platform/NativePath.h"
#include "platform/WriteAll.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cerrno>

using namespace zumir;
using zumir::test::ScopedWorkDir;

namespace {

QByteArray Counting(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + 1);
    return bytes;
}

QString Named(const QString& folder, int copy) {
    return QDir(folder).filePath(copy > 1 ? QStringLiteral("f-%1.txt").arg(copy)
                                          : QStringLiteral("f.txt"));
}

} // namespace

class TestFileAccess : public QObject {
    Q_OBJECT

private slots:
    // A name's bytes come back from its text unchanged, whatever they are: every byte value
    // alone and after a letter, valid UTF-8 of every length, and what is no UTF-8 (a sequence
    // cut short, an overlong form, an encoded surrogate, a value past U+10FFFF, Windows-1251).
    void namesKeepTheirBytes() {
        QList<QByteArray> names;
        for (int b = 1; b < 256; ++b) {
            names << QByteArray(1, static_cast<char>(b));
            names << "a" + QByteArray(1, static_cast<char>(b)) + ".zmr";
        }
        names << QStringLiteral("пульт №3 😀.zmr").toUtf8() << QByteArray("\xd0") << "\xe2\x82"
              << "\xf0\x9f\x98"
              << "\xc0\xaf"
              << "\xe0\x80\xaf"
              << "\xed\xa0\x80"
              << "\xf4\x90\x80\x80"
              << "\xf8\x88\x80\x80\x80"
              << "\xcf\xf3\xeb\xfc\xf2"
              << "\xd0\xd0\x9f"
              << "\xff\xfe\xfd";
        for (const QByteArray& name : names) {
            const QString text = PathFromNativeBytes(name);
            QCOMPARE(NativePathBytes(text), name);
            // Valid UTF-8 is read as UTF-8; no byte of it is escaped.
            if (QString::fromUtf8(name).toUtf8() == name &&
                !QString::fromUtf8(name).contains(QChar::ReplacementCharacter))
                QCOMPARE(text, QString::fromUtf8(name));
        }
        QCOMPARE(PathFromNativeBytes("a\xff"), QStringLiteral("a") + QChar(char16_t(0xDCFF)));
        QVERIFY(IsEscapedByte(PathFromNativeBytes("\x80")[0]));
        QCOMPARE(EscapedByte(PathFromNativeBytes("\x80")[0]), 0x80);
        // A character beyond U+FFFF is two UTF-16 units, neither of them an escaped byte.
        QCOMPARE(NativePathBytes(QStringLiteral("😀")), QByteArray("\xf0\x9f\x98\x80"));
    }

    // A whole buffer goes out through as many writes as it takes; reads at an offset get every
    // byte up to the end of the file and stop there.
    void writeAllThenReadAtOffsets_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<qint64>("asked");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("all of a small file") << 100 << qint64(0) << qint64(100) << qint64(100);
        QTest::newRow("past the end") << 100 << qint64(60) << qint64(100) << qint64(40);
        QTest::newRow("from the end") << 100 << qint64(100) << qint64(10) << qint64(0);
        QTest::newRow("nothing asked") << 100 << qint64(5) << qint64(0) << qint64(0);
        // More than one piece of the system's own size.
        QTest::newRow("three megabytes")
            << (3 << 20) << qint64(12345) << qint64(3 << 20) << qint64((3 << 20) - 12345);
    }
    void writeAllThenReadAtOffsets() {
        QFETCH(int, size);
        QFETCH(qint64, at);
        QFETCH(qint64, asked);
        QFETCH(qint64, expected);
        const ScopedWorkDir dir;
        const QString path = dir.File(QStringLiteral("data.bin"));
        const QByteArray bytes = Counting(size);
        {
            UniqueFd fd = OpenFile(path, O_WRONLY | O_CREAT);
            QVERIFY(fd.IsOpen());
            QCOMPARE(WriteAll(fd.Get(), bytes), 0);
            QCOMPARE(CloseFile(fd), 0);
        }
        const UniqueFd fd = OpenFile(path, O_RDONLY);
        QVERIFY(fd.IsOpen());
        QByteArray got(static_cast<qsizetype>(asked), '\0');
        qint64 done = -1;
        QCOMPARE(ReadAt(fd.Get(), at, got.data(), asked, done), 0);
        QCOMPARE(done, expected);
        QCOMPARE(got.left(static_cast<qsizetype>(done)),
                 bytes.mid(static_cast<qsizetype>(at), static_cast<qsizetype>(expected)));
    }

    void readAndWriteOnAClosedDescriptorFail() {
        char byte = 0;
        qint64 done = -1;
        QCOMPARE(ReadAt(-1, 0, &byte, 1, done), EBADF);
        QCOMPARE(done, qint64(0));
        QCOMPARE(WriteAll(-1, QByteArray("x")), EBADF);
    }

    // The first free name is taken; the files already there keep their bytes.
    void newFileTakesTheFirstFreeName() {
        const ScopedWorkDir dir;
        test::WriteFile(Named(dir.Path(), 1), "first");
        test::WriteFile(Named(dir.Path(), 2), "second");
        QList<int> asked;
        Outcome<NewFile> created = CreateNewFile([&](int copy) {
            asked << copy;
            return Named(dir.Path(), copy);
        });
        QVERIFY(created.Ok());
        QCOMPARE(asked, (QList<int>{1, 2, 3}));
        QCOMPARE(created->path, Named(dir.Path(), 3));
        QCOMPARE(WriteAll(created->fd.Get(), QByteArray("third")), 0);
        QCOMPARE(CloseFile(created->fd), 0);
        QFile first(Named(dir.Path(), 1));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), QByteArray("first"));
        QFile second(Named(dir.Path(), 2));
        QVERIFY(second.open(QIODevice::ReadOnly));
        QCOMPARE(second.readAll(), QByteArray("second"));
        QFile third(Named(dir.Path(), 3));
        QVERIFY(third.open(QIODevice::ReadOnly));
        QCOMPARE(third.readAll(), QByteArray("third"));
    }

    // Every name taken: EEXIST for the last one tried, and no name beyond the limit is asked for.
    void newFileFailsWhenEveryNameIsTaken() {
        const ScopedWorkDir dir;
        QString taken = dir.File(QStringLiteral("taken.txt"));
        test::WriteFile(taken, "kept");
        int highest = 0;
        const Outcome<NewFile> created = CreateNewFile([&](int copy) {
            highest = std::max(highest, copy);
            return taken;
        });
        QVERIFY(!created.Ok());
        QCOMPARE(created.Error(), EEXIST);
        QCOMPARE(created.Fault().path, taken);
        QCOMPARE(highest, kMostNewFileNames);
    }

    // Any other refusal ends the search at once, naming the file it concerns.
    void newFileInAMissingFolderFails() {
        const ScopedWorkDir dir;
        int tries = 0;
        QString path = dir.File(QStringLiteral("missing/f.txt"));
        const Outcome<NewFile> created = CreateNewFile([&](int) {
            ++tries;
            return path;
        });
        QVERIFY(!created.Ok());
        QCOMPARE(created.Error(), ENOENT);
        QCOMPARE(created.Fault().path, path);
        QCOMPARE(tries, 1);
    }
};

QTEST_GUILESS_MAIN(TestFileAccess)
#include "test_file_access.moc"
