// Windows-1251 both ways: every byte keeps its value, letters land on their code points, and a
// character the code page lacks becomes one '?'.
#include "platform/AnsiCodePage.h"

#include <QTest>

using zumir::FromAnsi;
using zumir::ToAnsi;

class TestAnsiCodePage : public QObject {
    Q_OBJECT

private slots:
    // Byte 0 is among the 256, so both conversions must go by the array's length and not stop at a
    // terminator.
    void everyByteRoundTrips() {
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = static_cast<char>(b);
        const QString text = FromAnsi(all);
        // One UTF-16 unit for each byte; a byte dropped or widened to two would show here, before
        // the way back is tried.
        QCOMPARE(text.size(), 256);
        QCOMPARE(ToAnsi(text), all);
    }

    // Each pair is checked in both directions, so only characters that the code page really has
    // belong here.
    void characters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("COM3 ok") << QByteArray("COM3 ok");
        QTest::newRow("exit word")
            << QStringLiteral(">>ВЫХОД") << QByteArray(">>\xC2\xDB\xD5\xCE\xC4");
        // The ends of the unbroken run А to я, bytes C0 to FF.
        QTest::newRow("first and last letters") << QStringLiteral("Ая") << QByteArray("\xC0\xFF");
        // Ё and ё lie outside that run, so an offset from А would not reach them.
        QTest::newRow("yo") << QStringLiteral("Ёё") << QByteArray("\xA8\xB8");
        // The distance between cases varies: Ї and ї are 16 apart, Ў and ў are neighbours.
        QTest::newRow("ukrainian and belarusian")
            << QStringLiteral("ЇїЎў") << QByteArray("\xAF\xBF\xA1\xA2");
        QTest::newRow("numero and euro") << QStringLiteral("№€") << QByteArray("\xB9\x88");
        QTest::newRow("typography") << QStringLiteral("«—»™") << QByteArray("\xAB\x97\xBB\x99");
        QTest::newRow("no-break space") << QStringLiteral("\u00A0") << QByteArray("\xA0");
    }
    void characters() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(ToAnsi(text), bytes);
        QCOMPARE(FromAnsi(bytes), text);
    }

    // Checked one way only, since a '?' does not tell which character it replaced.
    void missingCharactersBecomeQuestionMarks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // An accented letter must not be softened to its plain "e".
        QTest::newRow("latin accent") << QStringLiteral("café") << QByteArray("caf?");
        // The code page has the micro sign, U+00B5, but not the Greek letter mu that looks like
        // it.
        QTest::newRow("greek") << QStringLiteral("Ωμ") << QByteArray("??");
        QTest::newRow("cjk") << QStringLiteral("中文") << QByteArray("??");
        QTest::newRow("beyond the table") << QStringLiteral("\u2200\uFFFD") << QByteArray("??");
        // One character outside the basic plane is one default character, not two.
        QTest::newRow("emoji") << QString::fromUtf8("a\xF0\x9F\x98\x80"
                                                    "b")
                               << QByteArray("a?b");
        // Half a surrogate pair with nothing after it still gives one '?' and is not dropped.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
    }
    void missingCharactersBecomeQuestionMarks() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(ToAnsi(text), bytes);
    }
};

QTEST_GUILESS_MAIN(TestAnsiCodePage)
#include "test_ansi_code_page.moc"
