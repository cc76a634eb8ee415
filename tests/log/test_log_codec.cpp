// The log file's codec: each encoding with its mark, the line breaks made CR LF on reading, and
// the characters the code page lacks.
#include "log/LogCodec.h"

#include <QTest>

using namespace zumir;

Q_DECLARE_METATYPE(zumir::LogEncoding)

class TestLogCodec : public QObject {
    Q_OBJECT

private slots:
    // A text written in the encoding gives the file's bytes, whole or a piece at a time; the
    // bytes read back give the text with every break CR LF. A null text: the bytes are read only.
    void encodeAndDecode_data() {
        QTest::addColumn<LogEncoding>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("readBack");
        const auto hex = [](const char* digits) { return QByteArray::fromHex(digits); };
        const QString smile = QStringLiteral("\U0001F600"); // two UTF-16 units

        QTest::newRow("ansi, Cyrillic") << LogEncoding::Ansi << QStringLiteral("Вход\r\n")
                                        << hex("c2f5eee40d0a") << QStringLiteral("Вход\r\n");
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

        QTest::newRow("utf-16le, lone CR and LF")
            << LogEncoding::Utf16LE << QStringLiteral("a\r\n\nb\r")
            << hex("fffe61000d000a000a0062000d00") << QStringLiteral("a\r\n\r\nb\r\n");
        QTest::newRow("utf-16le, surrogate pair")
            << LogEncoding::Utf16LE << smile + QStringLiteral("Ж") << hex("fffe3dd800de1604")
            << smile + QStringLiteral("Ж");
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
                if (cut < text.size() && text[cut].isLowSurrogate())
                    continue;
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
};

QTEST_GUILESS_MAIN(TestLogCodec)
#include "test_log_codec.moc"
