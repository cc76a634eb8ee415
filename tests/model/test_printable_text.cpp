// The one rule for texts from outside in the log and on a terminal: what is written escaped, how,
// and that everything else passes as it is.
#include "model/PrintableText.h"

#include <QTest>

using zumir::IsEscapedCharacter;
using zumir::Printable;

class PrintableTextTest : public QObject {
    Q_OBJECT

private slots:
    // Every UTF-16 unit alone: the escaped ones become their escape, every other unit (another
    // lone surrogate, the Private Use Area, U+FFFF included) stays as it is.
    void everyUnit() {
        int escaped = 0;
        for (int u = 0; u <= 0xFFFF; ++u) {
            const auto unit = static_cast<char16_t>(u);
            const bool character = u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 ||
                                   u == 0x2029 || (u >= 0x202A && u <= 0x202E) ||
                                   (u >= 0x2066 && u <= 0x2069);
            // A lone U+DC80…U+DCFF is a byte of a file name that is no UTF-8.
            const bool nameByte = u >= 0xDC80 && u <= 0xDCFF;
            QCOMPARE(IsEscapedCharacter(unit), character);
            const QString text(QChar{unit});
            const QString shown = Printable(text);
            if (!character && !nameByte) {
                QCOMPARE(shown, text);
                continue;
            }
            ++escaped;
            const QString spelled = nameByte    ? QString::asprintf("\\x%02x", u - 0xDC00)
                                    : u < 0x100 ? QString::asprintf("\\x%02x", u)
                                                : QString::asprintf("\\u%04x", u);
            QCOMPARE(shown, spelled);
        }
        // C0, DEL and C1, the two separators, five embedding and override controls, four
        // isolates; the 128 bytes a file name may hold that are no UTF-8.
        QCOMPARE(escaped, 32 + 33 + 2 + 5 + 4 + 128);
    }

    void texts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << QString();
        // U+10080 is the pair D800 DC80: a character, not a byte of a name.
        QTest::newRow("a pair whose low half is in the bytes' range")
            << QStringLiteral("a\U00010080b") << QStringLiteral("a\U00010080b");
        QTest::newRow("a name's byte after a pair")
            << QStringLiteral("\U00010080") + QChar(char16_t(0xDCFF))
            << QStringLiteral("\U00010080\\xff");
        QTest::newRow("Cyrillic, spaces and signs")
            << QStringLiteral("Пульт 1 — «склад» №5") << QStringLiteral("Пульт 1 — «склад» №5");
        QTest::newRow("a forged log line") << QStringLiteral("pult\r\n01:31:00 Записано")
                                           << QStringLiteral("pult\\x0d\\x0a01:31:00 Записано");
        QTest::newRow("a terminal's escape sequence")
            << QStringLiteral("a\x1b[2J\x1b]0;title\x07")
            << QStringLiteral("a\\x1b[2J\\x1b]0;title\\x07");
        QTest::newRow("NUL inside")
            << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << QStringLiteral("a\\x00b");
        QTest::newRow("next line and the separators") << QStringLiteral("a\u0085b\u2028c\u2029d")
                                                      << QStringLiteral("a\\x85b\\u2028c\\u2029d");
        QTest::newRow("reading order turned")
            << QStringLiteral("file\u202Eexe.zmr") << QStringLiteral("file\\u202eexe.zmr");
        // Kept: backslashes of a Windows path, a character of two units, no-break and other
        // spaces, marks of reading direction that change no order, the soft hyphen of
        // Windows-1251.
        QTest::newRow("what stays")
            << QStringLiteral("C:\\Пульты\\a\u00A0b\u00AD\u200F\U0001F600.zmr")
            << QStringLiteral("C:\\Пульты\\a\u00A0b\u00AD\u200F\U0001F600.zmr");
        QTest::newRow("an escape already written")
            << QStringLiteral("a\\x0d") << QStringLiteral("a\\x0d");
    }
    void texts() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(Printable(text), shown);
        // Applied again it changes nothing: a text shown once is safe to show anywhere.
        QCOMPARE(Printable(Printable(text)), shown);
    }
};

QTEST_GUILESS_MAIN(PrintableTextTest)
#include "test_printable_text.moc"
