/*
 * Checks how text is turned into a 32-bit integer, through two functions that must agree.
 * TryStrToInt answers with an empty optional where StrToInt throws an Error quoting the text, and
 * every case is put to both. Signs, leading blanks and hexadecimal prefixes are accepted; trailing
 * characters and values that do not fit are refused.
 */
#include "model/IntegerText.h"
#include "platform/Error.h"

#include <QTest>

using zumir::StrToInt;
using zumir::TryStrToInt;

class IntegerTextTest : public QObject {
    Q_OBJECT

private slots:
    void accepted_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("plain") << "300" << 300;
        QTest::newRow("plus") << "+7" << 7;
        QTest::newRow("minus") << "-1" << -1;
        QTest::newRow("leading blanks") << "   42" << 42;
        QTest::newRow("blanks before sign") << "  -5" << -5;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("dollar hex") << "$1F" << 31;
        QTest::newRow("x hex") << "x1f" << 31;
        QTest::newRow("X hex") << "XFF" << 255;
        QTest::newRow("0x hex") << "0x10" << 16;
        QTest::newRow("0X hex") << "0XaB" << 171;
        // The sign comes before the prefix and negates the value: $10 is 16, giving -16.
        QTest::newRow("negative hex") << "-$10" << -16;
        QTest::newRow("max") << "2147483647" << 2147483647;
        // Written as a subtraction because 2147483648 alone does not fit an int.
        QTest::newRow("min") << "-2147483648" << int(-2147483647 - 1);
        // Hexadecimal may fill all 32 bits, and the top bit then makes the result negative,
        // although the decimal limit is 2147483647.
        QTest::newRow("8 hex digits two's complement") << "$FFFFFFFF" << -1;
        QTest::newRow("hex high bit") << "$80000000" << int(-2147483647 - 1);
        // Nine digits pass here because the value fits; $100000000 below has nine too but needs a
        // 33rd bit.
        QTest::newRow("hex with leading zeros") << "$000000001" << 1;
    }
    void accepted() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(TryStrToInt(text), std::optional<std::int32_t>(value));
        QCOMPARE(StrToInt(text), value);
    }

    void refused_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << " ";
        QTest::newRow("sign alone") << "-";
        QTest::newRow("trailing blank") << "5 ";
        QTest::newRow("letter") << "a";
        QTest::newRow("digits then letter") << "12a";
        QTest::newRow("decimal point") << "1.5";
        QTest::newRow("prefix alone") << "$";
        QTest::newRow("0x alone") << "0x";
        QTest::newRow("two signs") << "+-1";
        QTest::newRow("overflow") << "2147483648";
        QTest::newRow("negative overflow") << "-2147483649";
        QTest::newRow("9 hex digits") << "$100000000";
        // Only spaces may lead, not other white space.
        QTest::newRow("tab") << "\t1";
        // Unicode classes this character as a digit, so a parser relying on that class would
        // wrongly take it.
        QTest::newRow("full-width digit") << QString::fromUtf8("１");
    }
    void refused() {
        QFETCH(QString, text);
        QVERIFY(!TryStrToInt(text).has_value());
        try {
            StrToInt(text);
            QFAIL("no error");
        } catch (const zumir::Error& error) {
            // The message quotes the text unchanged, blanks included.
            QCOMPARE(error.Message(),
                     QStringLiteral("Значение «%1» не является целым числом.").arg(text));
        }
    }
};

QTEST_GUILESS_MAIN(IntegerTextTest)
#include "test_integer_text.moc"
