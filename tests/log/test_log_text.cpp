// The earlier log read a portion at a time from its bytes: the portions together are exactly the
// text the whole file reads as, whatever the bytes (long lines, breaks of every kind, characters
// of several bytes or two units at a cut), and loading reads only the end of the file.
#include "log/LogText.h"
#include "platform/AnsiCodePage.h"
#include "platform/Error.h"

#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTest>

using namespace zumir;

Q_DECLARE_METATYPE(zumir::LogEncoding)

namespace {

// The text as a log file in the encoding holds it: the mark first (none for ANSI).
QByteArray EncodeWithMark(const QString& text, LogEncoding encoding) {
    switch (encoding) {
    case LogEncoding::Ansi:
        return ToAnsi(text);
    case LogEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case LogEncoding::Utf16LE:
        return QByteArray("\xFF\xFE") + QStringEncoder(QStringEncoder::Utf16LE).encode(text);
    case LogEncoding::Utf16BE:
        return QByteArray("\xFE\xFF") + QStringEncoder(QStringEncoder::Utf16BE).encode(text);
    }
    return {};
}

QString Lines(int count, const QString& tail = QString()) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("%1 Вход в программу\r\n").arg(i);
    return text + tail;
}

// Counts the bytes read, to show that loading reads only the end.
class CountingBytes : public LogBytes {
public:
    explicit CountingBytes(qint64 size) : size_(size) {}
    qint64 Size() const override { return size_; }
    QByteArray Read(qint64 at, qint64 size) const override {
        read_ += size;
        // Lines of 32 bytes, the last one ending at the end.
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i) {
            const qint64 p = (at + i) % 32;
            bytes[i] = p == 30 ? '\r' : p == 31 ? '\n' : static_cast<char>('a' + p % 26);
        }
        return bytes;
    }
    qint64 BytesRead() const { return read_; }

private:
    qint64 size_;
    mutable qint64 read_ = 0;
};

// Reads the mark, then fails.
class FailingBytes : public MemoryLogBytes {
public:
    using MemoryLogBytes::MemoryLogBytes;
    QByteArray Read(qint64 at, qint64 size) const override {
        if (reads_++ == 0)
            return MemoryLogBytes::Read(at, size);
        throw Error(QStringLiteral("сбой чтения"));
    }

private:
    mutable int reads_ = 0;
};

// Loads the bytes and takes every older portion; checks what holds of every split and returns
// the whole text in the order of the file.
QString LoadAll(const QByteArray& bytes, int* portions = nullptr) {
    LoadedLog loaded = LoadLog(std::make_shared<MemoryLogBytes>(bytes));
    QString text = loaded.newest;
    QString pieces;
    loaded.older->ForEachPiece([&](QStringView piece) {
        if (!piece.isEmpty() && piece.back().isHighSurrogate())
            QTest::qFail("a piece ends between the two units of a character", __FILE__, __LINE__);
        pieces += piece;
    });
    int count = 1;
    while (!loaded.older->Empty()) {
        const QString portion = loaded.older->TakeNewest();
        if (portion.isEmpty()) {
            QTest::qFail("an empty portion", __FILE__, __LINE__);
            break;
        }
        // A portion spans at most about kPortionUnits bytes and kLinesPerPortion breaks.
        if (portion.size() > kPortionUnits + 4 || portion.count(u'\n') > kLinesPerPortion)
            QTest::qFail("a portion too big", __FILE__, __LINE__);
        text.prepend(portion);
        ++count;
    }
    if (pieces + loaded.newest != text)
        QTest::qFail("the older pieces are not the older text", __FILE__, __LINE__);
    if (portions)
        *portions = count;
    return text;
}

} // namespace

class TestLogText : public QObject {
    Q_OBJECT

private slots:
    void portionsMakeTheWholeText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("portions");
        const QString smile = QStringLiteral("\U0001F600");
        const auto row = [](const char* name, const QByteArray& bytes, int portions) {
            QTest::newRow(name) << bytes << portions;
        };
        row("empty", QByteArray(), 1);
        row("utf-8 mark only", QByteArray("\xEF\xBB\xBF"), 1);
        row("utf-16le lone byte after the mark",
            QByteArray("\xFF\xFE"
                       "a",
                       3),
            1);
        row("utf-16le lone last byte",
            QByteArray("\xFF\xFE"
                       "a\0\n\0b",
                       7),
            1);
        row("one portion", EncodeWithMark(Lines(100), LogEncoding::Ansi), 1);
        row("three portions", EncodeWithMark(Lines(12000), LogEncoding::Ansi), 3);
        row("last line without a break",
            EncodeWithMark(Lines(12000, QStringLiteral("last")), LogEncoding::Utf8), 3);
        row("lone LF", Lines(12000).toLatin1().replace("\r\n", "\n"), 3);
        row("lone CR", Lines(12000).toLatin1().replace("\r\n", "\r"), 3);
        row("LF CR", Lines(12000).toLatin1().replace("\r\n", "\n\r"), 5);
        row("utf-16be", EncodeWithMark(Lines(12000), LogEncoding::Utf16BE), 3);
        row("utf-8 second mark", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") + "a\r\n", 1);
        // One line longer than a portion: its end comes first, then the rest in pieces; the
        // cuts never split a character.
        row("one long line", EncodeWithMark(QString(600000, u'ж'), LogEncoding::Ansi), 3);
        row("one long utf-8 line of four-byte characters",
            EncodeWithMark(QString(smile).repeated(200000), LogEncoding::Utf8), 4);
        // A cut that falls on the last byte of a three-byte character moves past it.
        row("one long utf-8 line of three-byte characters",
            EncodeWithMark(QString(u'漢').repeated(200000), LogEncoding::Utf8), 3);
        row("one long utf-16 line of pairs, odd start",
            EncodeWithMark(QStringLiteral("a") + QString(smile).repeated(200000),
                           LogEncoding::Utf16LE),
            4);
        row("long line between short ones",
            EncodeWithMark(Lines(10) + QString(300000, u'x') + QStringLiteral("\r\n") + Lines(10),
                           LogEncoding::Utf8),
            3);
        // Bytes that are no UTF-8 at the cuts read as they do within the whole.
        row("utf-8 stray continuation bytes",
            QByteArray("\xEF\xBB\xBF") + QByteArray(300000, '\x80') + "\xE2\x82", 2);
        // The older text goes out in pieces of a megabyte: a CR LF at the end of one stays whole.
        row("CR LF across a piece's end",
            QByteArray((1 << 20) - 1, 'a') + "\r\n" +
                EncodeWithMark(Lines(12000), LogEncoding::Ansi),
            8);
        row("utf-8 CR LF across a cut",
            QByteArray("\xEF\xBB\xBF") + QByteArray(kPortionUnits - 1, 'a') + "\r\n" +
                QByteArray(kPortionUnits, 'b'),
            3);
    }
    void portionsMakeTheWholeText() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, portions);
        int taken = 0;
        const QString text = LoadAll(bytes, &taken);
        QCOMPARE(text, DecodeLog(bytes).text);
        QCOMPARE(taken, portions);
    }

    // Any bytes, in each encoding: the same text as the whole file reads.
    void randomBytes_data() {
        QTest::addColumn<QByteArray>("mark");
        QTest::newRow("ansi") << QByteArray();
        QTest::newRow("utf-8") << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("utf-16le") << QByteArray("\xFF\xFE");
        QTest::newRow("utf-16be") << QByteArray("\xFE\xFF");
    }
    void randomBytes() {
        QFETCH(QByteArray, mark);
        QRandomGenerator random(20260515);
        const char alphabet[] =
            "\r\n\r\nab\x80\xBF\xC2\xD0\xE2\xED\xEF\xF0\xF4\xFF\x00\x0A\xD8\xDC";
        for (int round = 0; round < 9; ++round) {
            // Dense breaks, sparse breaks, and none: lines short, long and longer than a portion.
            const int breakEvery = round % 3 == 0 ? 3 : round % 3 == 1 ? 5000 : 0;
            QByteArray bytes = mark;
            const qsizetype size = 100000 + random.bounded(2500000);
            bytes.reserve(mark.size() + size);
            for (qsizetype i = 0; i < size; ++i) {
                const bool brk = breakEvery > 0 && random.bounded(breakEvery) == 0;
                bytes += brk ? alphabet[random.bounded(4)]
                             : alphabet[4 + random.bounded(int(sizeof alphabet) - 5)];
            }
            const QString text = LoadAll(bytes);
            QVERIFY2(text == DecodeLog(bytes).text,
                     qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }

    // However big the file, loading reads its mark and a portion at its end (twice: once to find
    // where the portion begins, once to decode it).
    void loadingReadsOnlyTheEnd() {
        auto bytes = std::make_shared<CountingBytes>(qint64(1) << 30);
        const LoadedLog loaded = LoadLog(bytes);
        QVERIFY(bytes->BytesRead() <= 2 * kPortionUnits + 64);
        QCOMPARE(loaded.newest.count(u'\n'), kLinesPerPortion);
        QVERIFY(loaded.newest.endsWith(QStringLiteral("\r\n")));
        QVERIFY(!loaded.older->Empty());
    }

    // A file that cannot be read stops the load with its error.
    void readErrorPasses() {
        auto bytes = std::make_shared<FailingBytes>(EncodeWithMark(Lines(10), LogEncoding::Ansi));
        QVERIFY_THROWS_EXCEPTION(Error, LoadLog(bytes));
    }

    // Text held in memory gives its older part the same way.
    void memoryOlderText() {
        const QString text = Lines(12000, QString(300000, u'ы'));
        const qsizetype start = MemoryOlderText::PortionStart(text, text.size());
        // The last line alone is longer than a portion: its end only.
        QCOMPARE(text.size() - start, kPortionUnits);
        MemoryOlderText older(text, start);
        QString whole = text.mid(start);
        int portions = 0;
        while (!older.Empty()) {
            whole.prepend(older.TakeNewest());
            ++portions;
        }
        QCOMPARE(whole, text);
        // The rest of the long line with 5000 lines before it, then 5000 lines, then 2000.
        QCOMPARE(portions, 3);
    }
};

QTEST_GUILESS_MAIN(TestLogText)
#include "test_log_text.moc"
