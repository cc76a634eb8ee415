// The log file's codec: each encoding with its mark, the line breaks made CR LF on reading, the
// characters the code page lacks, the pieces a body is read in, and the check that a body is
// already what writing its text would give.
#include "log/LogCodec.h"

#include <QRandomGenerator>
#include <QTest>

using namespace zumir;

// Runs the codec both ways over fixed rows and over random bytes. The rows pin exact bytes for
// AppendEncoded and DecodeLog, while the random rounds compare LogBodyIsNormal with a real decode,
// normalize and encode done by Rewritten. That round trip is the yardstick: a body is normal when
// it comes back byte for byte. The declaration here lets LogEncoding travel through the data
// columns that QFETCH reads.
Q_DECLARE_METATYPE(zumir::LogEncoding)

namespace {

// What writing the text of a piece of a body gives.
QByteArray Rewritten(QByteArrayView piece, LogEncoding encoding, bool atBodyStart) {
    // The flag matters for UTF-8 only in what happens to a leading mark: ef bb bf 61 comes back as
    // 61 at the body's start, but unchanged further in.
    QByteArray out;
    AppendEncoded(out, NormalizeLogBreaks(DecodeLogBody(piece, encoding, atBodyStart)), encoding);
    return out;
}

// The size runs from 0 to maxSize inclusive, since bounded() excludes its upper limit; hence the +
// 1. A byte listed twice in the alphabet is drawn twice as often. The alphabet must not be empty.
QByteArray RandomBytes(QRandomGenerator& random, const QByteArray& alphabet, int maxSize) {
    QByteArray bytes;
    const int size = random.bounded(maxSize + 1);
    for (int i = 0; i < size; ++i)
        bytes += alphabet[random.bounded(int(alphabet.size()))];
    return bytes;
}

} // namespace

class TestLogCodec : public QObject {
    Q_OBJECT

private slots:
    // A text written in the encoding gives the file's bytes, whole or a piece at a time; the
    // bytes read back give the text with every break CR LF. A null text: the bytes are read only.
    void encodeAndDecode_data() {
        // QString() and QString("") differ in the text column: the null one skips the writing half
        // of the test, the empty one still checks that writing gives the mark alone, or nothing
        // for ANSI.
        QTest::addColumn<LogEncoding>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("readBack");
        const auto hex = [](const char* digits) { return QByteArray::fromHex(digits); };
        const QString smile = QStringLiteral("\U0001F600"); // two UTF-16 units

        QTest::newRow("ansi, Cyrillic") << LogEncoding::Ansi << QStringLiteral("Вход\r\n")
                                        << hex("c2f5eee40d0a") << QStringLiteral("Вход\r\n");
        // Writing leaves breaks as they are; only reading changes them. LF CR is two breaks, not
        // one, so the text ends in two CR LF pairs.
        QTest::newRow("ansi, lone CR and LF")
            << LogEncoding::Ansi << QStringLiteral("a\rb\nc\n\r") << QByteArray("a\rb\nc\n\r")
            << QStringLiteral("a\r\nb\r\nc\r\n\r\n");
        // One '?' per character the code page lacks, a pair of units included; the euro sign
        // and the Cyrillic letter are in it.
        QTest::newRow("ansi, characters missing from Windows-1251")
            << LogEncoding::Ansi << QStringLiteral("Ω€漢") + smile + QStringLiteral("й")
            << hex("3f883f3fe9") << QStringLiteral("?€??й");
        QTest::newRow("ansi, empty")
            << LogEncoding::Ansi << QString("") << QByteArray("") << QString();
        // Without its mark, UTF-8 is read as the code page, byte for byte.
        QTest::newRow("utf-8 without mark")
            << LogEncoding::Ansi << QString() << hex("d096") << QStringLiteral("Р\u2013");

        QTest::newRow("utf-8, Cyrillic")
            << LogEncoding::Utf8 << QStringLiteral("Вход\r\n") << hex("efbbbfd092d185d0bed0b40d0a")
            << QStringLiteral("Вход\r\n");
        QTest::newRow("utf-8, lone CR and LF")
            << LogEncoding::Utf8 << QStringLiteral("a\rb\n") << hex("efbbbf610d620a")
            << QStringLiteral("a\r\nb\r\n");
        QTest::newRow("utf-8, surrogate pair and characters beyond the code page")
            << LogEncoding::Utf8 << QStringLiteral("Ω") + smile + QStringLiteral("漢")
            << hex("efbbbfcea9f09f9880e6bca2")
            << QStringLiteral("Ω") + smile + QStringLiteral("漢");
        QTest::newRow("utf-8, mark only")
            << LogEncoding::Utf8 << QString("") << hex("efbbbf") << QString();

        // CR LF counts as one break and the LF after it as another, so "a\r\n\nb\r" reads back
        // with two breaks after "a" and one after "b".
        QTest::newRow("utf-16le, lone CR and LF")
            << LogEncoding::Utf16LE << QStringLiteral("a\r\n\nb\r")
            << hex("fffe61000d000a000a0062000d00") << QStringLiteral("a\r\n\r\nb\r\n");
        // U+1F600 is the units D83D DE00. Each unit has its own bytes swapped, giving 3d d8 00 de,
        // while the order of the units stays.
        QTest::newRow("utf-16le, surrogate pair")
            << LogEncoding::Utf16LE << smile + QStringLiteral("Ж") << hex("fffe3dd800de1604")
            << smile + QStringLiteral("Ж");
        // The bytes 61 00 make "a"; the odd 62 cannot form a unit and reads as U+FFFD. No text
        // would write these bytes, so the text is null.
        QTest::newRow("utf-16le, lone last byte")
            << LogEncoding::Utf16LE << QString() << hex("fffe610062") << QStringLiteral("a\uFFFD");

        QTest::newRow("utf-16be, lone LF") << LogEncoding::Utf16BE << QStringLiteral("Ж\n")
                                           << hex("feff0416000a") << QStringLiteral("Ж\r\n");
        QTest::newRow("utf-16be, surrogate pair and a character beyond the code page")
            << LogEncoding::Utf16BE << smile + QStringLiteral("Ω") << hex("feffd83dde0003a9")
            << smile + QStringLiteral("Ω");
        QTest::newRow("utf-16be, lone last byte")
            << LogEncoding::Utf16BE << QString() << hex("feff006100") << QStringLiteral("a\uFFFD");
    }
    void encodeAndDecode() {
        QFETCH(LogEncoding, encoding);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, readBack);

        if (!text.isNull()) {
            QByteArray whole = LogMark(encoding);
            AppendEncoded(whole, text, encoding);
            QCOMPARE(whole, bytes);
            // Cut anywhere but between the two units of a character.
            for (qsizetype cut = 0; cut <= text.size(); ++cut) {
                // For a smile alone, cut 1 falls between its two units and is skipped. The size
                // test comes first because the last cut equals text.size(), where there is no unit
                // to look at.
                if (cut < text.size() && text[cut].isLowSurrogate())
                    continue;
                // The mark is put in once by hand: AppendEncoded adds none, so it can be called
                // for any number of pieces. The cuts at 0 and at the end also try an empty piece.
                QByteArray pieces = LogMark(encoding);
                AppendEncoded(pieces, QStringView(text).left(cut), encoding);
                AppendEncoded(pieces, QStringView(text).mid(cut), encoding);
                QVERIFY2(pieces == bytes, qPrintable(QStringLiteral("cut at %1").arg(cut)));
            }
        }

        const DecodedLog decoded = DecodeLog(bytes);
        QCOMPARE(decoded.encoding, encoding);
        QCOMPARE(decoded.text, readBack);
    }

    void normalBodies_data() {
        QTest::addColumn<LogEncoding>("encoding");
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<bool>("atBodyStart");
        QTest::addColumn<bool>("normal");
        const auto hex = [](const char* digits) { return QByteArray::fromHex(digits); };
        // A literal passed as the piece ends at its first zero byte, so rows that hold zero bytes
        // go through hex().
        const auto row = [](const char* name, LogEncoding e, const QByteArray& p, bool start,
                            bool normal) { QTest::newRow(name) << e << p << start << normal; };
        row("ansi, CR LF", LogEncoding::Ansi, "a\r\nb\r\n", true, true);
        row("ansi, every byte", LogEncoding::Ansi, hex("00017f8098c0ff"), true, true);
        row("ansi, lone LF", LogEncoding::Ansi, "a\nb", true, false);
        // The check sees only the piece, so an LF at its front counts as lone even if a CR came
        // just before. A caller must not cut between CR and LF.
        row("ansi, LF first", LogEncoding::Ansi, "\nb", false, false);
        row("ansi, lone CR last", LogEncoding::Ansi, "a\r", true, false);
        row("ansi, LF CR", LogEncoding::Ansi, "a\n\r", true, false);
        // The CRs stand at offsets 7 and 15 and the LFs at 8 and 16, so each pair straddles a
        // boundary of eight bytes.
        row("ansi, breaks eight bytes apart", LogEncoding::Ansi, "1234567\r\n234567\r\n", true,
            true);
        row("utf-8, Cyrillic", LogEncoding::Utf8, hex("d092d185d0bed0b40d0a"), true, true);
        row("utf-8, four bytes", LogEncoding::Utf8, hex("f09f98800d0a"), true, true);
        // The lone d0 decodes to U+FFFD, which is written as ef bf bd, so the bytes cannot come
        // back the same. The other malformed UTF-8 rows fail for the same reason.
        row("utf-8, cut short", LogEncoding::Utf8, hex("61d0"), true, false);
        row("utf-8, stray continuation", LogEncoding::Utf8, hex("6180"), true, false);
        row("utf-8, overlong", LogEncoding::Utf8, hex("c0af"), true, false);
        row("utf-8, surrogate", LogEncoding::Utf8, hex("eda080"), true, false);
        // These bytes would work out to U+110000, one past the last code point.
        row("utf-8, beyond U+10FFFF", LogEncoding::Utf8, hex("f4908080"), true, false);
        row("utf-8, mark at the body's start", LogEncoding::Utf8, hex("efbbbf61"), true, false);
        // Same bytes as the row above, but away from the body's start they are an ordinary U+FEFF
        // character and are kept.
        row("utf-8, mark inside", LogEncoding::Utf8, hex("efbbbf61"), false, true);
        row("utf-16le, CR LF", LogEncoding::Utf16LE, hex("61000d000a00"), true, true);
        row("utf-16le, lone LF", LogEncoding::Utf16LE, hex("61000a00"), true, false);
        row("utf-16le, lone byte", LogEncoding::Utf16LE, hex("610062"), true, false);
        row("utf-16be, CR LF", LogEncoding::Utf16BE, hex("0061000d000a"), true, true);
        row("utf-16be, lone CR", LogEncoding::Utf16BE, hex("0061000d"), true, false);
        // Unlike in UTF-8, a surrogate without its partner is kept as a plain unit, so it survives
        // the round trip.
        row("utf-16be, lone surrogate", LogEncoding::Utf16BE, hex("d83d0061"), true, true);
    }
    void normalBodies() {
        QFETCH(LogEncoding, encoding);
        QFETCH(QByteArray, piece);
        QFETCH(bool, atBodyStart);
        QFETCH(bool, normal);
        QCOMPARE(LogBodyIsNormal(piece, encoding, atBodyStart), normal);
        // Holds the row's expected value against the real round trip as well, so a row cannot
        // merely repeat a mistake of the check.
        QCOMPARE(Rewritten(piece, encoding, atBodyStart) == piece, normal);
    }

    // For any bytes the check says exactly whether writing the text back gives them again, and
    // UTF-8 is valid exactly where the toolkit finds it so.
    void checkAgreesWithWriting_data() {
        QTest::addColumn<LogEncoding>("encoding");
        QTest::newRow("ansi") << LogEncoding::Ansi;
        QTest::newRow("utf-8") << LogEncoding::Utf8;
        QTest::newRow("utf-16le") << LogEncoding::Utf16LE;
        QTest::newRow("utf-16be") << LogEncoding::Utf16BE;
    }
    void checkAgreesWithWriting() {
        QFETCH(LogEncoding, encoding);
        // The fixed seed makes a failure repeat on the next run, and gives every encoding the same
        // pieces.
        QRandomGenerator random(7);
        // CR and LF come twice at the front, which makes breaks, whole and broken, frequent in
        // such short pieces.
        const QByteArray alphabet =
            QByteArray::fromHex("0d0a0d0a41d096e282acf09f9880eda0c0fffeefbbbf80bff4900000d8dc");
        for (int round = 0; round < 200000; ++round) {
            const QByteArray piece = RandomBytes(random, alphabet, 12);
            // Alternates the flag, so that pieces both at the body's start and inside it are
            // tried.
            const bool start = round % 2 == 0;
            if (LogBodyIsNormal(piece, encoding, start) !=
                (Rewritten(piece, encoding, start) == piece))
                QFAIL(qPrintable(
                    QStringLiteral("disagree on %1").arg(QString::fromLatin1(piece.toHex()))));
            if (IsValidUtf8(piece) != QByteArrayView(piece).isValidUtf8())
                QFAIL(qPrintable(
                    QStringLiteral("valid? %1").arg(QString::fromLatin1(piece.toHex()))));
        }
    }

    // Cut after a break, or before a byte that begins a character, the pieces of a UTF-8 body
    // read as the whole does.
    void utf8PiecesReadAsTheWhole() {
        QRandomGenerator random(11);
        const QByteArray alphabet =
            QByteArray::fromHex("0d0a41d096e282acf09f9880eda0c0ffefbbbf80bff490");
        for (int round = 0; round < 100000; ++round) {
            const QByteArray body = RandomBytes(random, alphabet, 14);
            const QString whole = DecodeLogBody(body, LogEncoding::Utf8, true);
            // Both pieces hold at least one byte, so bodies of 0 or 1 byte have no cut to try.
            for (qsizetype cut = 1; cut < body.size(); ++cut) {
                // A byte of the form 10xxxxxx continues a character: in d0 96 the cut before 96 is
                // skipped, since 96 & C0 is 80. A cut between CR and LF is allowed here, because
                // DecodeLogBody leaves breaks to NormalizeLogBreaks.
                if ((static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80)
                    continue;
                // Only the first piece is at the body's start. With true for the second, mark
                // bytes at its front would be dropped, though the whole keeps them.
                const QString pieces =
                    DecodeLogBody(QByteArrayView(body).first(cut), LogEncoding::Utf8, true) +
                    DecodeLogBody(QByteArrayView(body).sliced(cut), LogEncoding::Utf8, false);
                if (pieces != whole)
                    QFAIL(qPrintable(QStringLiteral("%1 cut at %2")
                                         .arg(QString::fromLatin1(body.toHex()))
                                         .arg(cut)));
            }
        }
    }
};

// Needs no display. The moc file is included after the class because Q_OBJECT is used in a source
// file, not a header.
QTEST_GUILESS_MAIN(TestLogCodec)
#include "test_log_codec.moc"
