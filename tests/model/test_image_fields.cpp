// The image's fields as the table shows them, over every byte value a field may hold: the line
// rule both ways, the name up to its first zero, the flags, the rows in use, and a row's defaults.
#include "model/AddressTable.h"
#include "model/CellStore.h"
#include "model/ImageFields.h"
#include "model/RowTypes.h"
#include "platform/AnsiCodePage.h"

#include <QTest>

using namespace zumir;

class ImageFieldsTest : public QObject {
    Q_OBJECT

private slots:
    // Every code shows as code + 1, and that text's number is stored as the code again; numbers
    // outside 1..256 keep their low 8 bits minus one, as the encoding stored them before.
    void lineTextAndCodeRoundTripEveryByte() {
        for (int code = 0; code <= 255; ++code) {
            const auto byte = static_cast<std::uint8_t>(code);
            QCOMPARE(LineText(byte), QString::number(code + 1));
            QCOMPARE(LineCodeOf(LineText(byte).toInt()), byte);
        }
        QCOMPARE(LineCodeOf(0), std::uint8_t{255});
        QCOMPARE(LineCodeOf(257), std::uint8_t{0});
        QCOMPARE(LineCodeOf(-1), std::uint8_t{254});
    }

    // Each row's fields come from its own offsets, and a type without a line shows none whatever
    // the line byte holds (the rows carry every byte value in each field).
    void rowFieldsReadTheirOwnBytes() {
        ImageBytes image{};
        for (int row = 1; row <= kRowCount; ++row) {
            image[TypeCodeOffset(row)] = static_cast<std::uint8_t>(row % 256);
            image[AddressOffset(row)] = static_cast<std::uint8_t>((row * 7) % 256);
            image[LineCodeOffset(row)] = static_cast<std::uint8_t>((row * 13) % 256);
        }
        for (int row = 1; row <= kRowCount; ++row) {
            const std::uint8_t code = RowTypeCode(image, row);
            QCOMPARE(code, static_cast<std::uint8_t>(row % 256));
            QCOMPARE(RowAddress(image, row), static_cast<std::uint8_t>((row * 7) % 256));
            QCOMPARE(RowLineCode(image, row), static_cast<std::uint8_t>((row * 13) % 256));
            QCOMPARE(RowLineText(image, row, code),
                     HasLine(code) ? QString::number((row * 13) % 256 + 1) : QString());
        }
    }

    // The name ends at its first zero or after 10 bytes; every other byte is taken from the code
    // page, and a field never reads into its neighbour.
    void nameEndsAtItsFirstZero_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("all zero") << QByteArray(10, '\0') << QByteArray();
        QTest::newRow("full") << QByteArray("ABCDEFGHIJ") << QByteArray("ABCDEFGHIJ");
        QTest::newRow("zero inside") << QByteArray("AB\0CD\0\0\0\0\0", 10) << QByteArray("AB");
        QTest::newRow("high bytes") << QByteArray("\xC0\xFF\x98\x01\x7F\x80\xAA\xBB\xCC\xDD", 10)
                                    << QByteArray("\xC0\xFF\x98\x01\x7F\x80\xAA\xBB\xCC\xDD", 10);
    }
    void nameEndsAtItsFirstZero() {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, shown);
        ImageBytes image{};
        image.fill(0x41);
        const int row = 7;
        for (int i = 0; i < kNameSize; ++i)
            image[NameOffset(row) + i] = static_cast<std::uint8_t>(field[i]);
        QCOMPARE(RowName(image, row), FromAnsi(shown));
        QCOMPARE(RowName(image, row - 1), QStringLiteral("AAAAAAAAAA"));
    }

    // Any byte other than 0 sets a flag; the button count is the byte itself.
    void flagsAndButtonCountOverEveryByte() {
        for (int value = 0; value <= 255; ++value) {
            ImageBytes image{};
            image[kSecondConsolePresentOffset] = static_cast<std::uint8_t>(value);
            image[kThisConsoleSecondOffset] = static_cast<std::uint8_t>(255 - value);
            image[kButtonCountOffset] = static_cast<std::uint8_t>(value);
            QCOMPARE(SecondConsolePresent(image), value != 0);
            QCOMPARE(ThisConsoleSecond(image), value != 255);
            QCOMPARE(ButtonCount(image), static_cast<std::uint8_t>(value));
        }
    }

    void usedRowsKeepOneToFiveHundredTwelve_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("used");
        QTest::newRow("below") << -5 << 1;
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("inside") << 300 << 300;
        QTest::newRow("most") << 512 << 512;
        QTest::newRow("above") << 513 << 512;
        QTest::newRow("stored most") << 65535 << 512;
        QTest::newRow("int max") << INT_MAX << 512;
    }
    void usedRowsKeepOneToFiveHundredTwelve() {
        QFETCH(int, count);
        QFETCH(int, used);
        QCOMPARE(UsedRows(count), used);
    }

    // The count field's text for a value set from outside, and a row's defaults.
    void countTextAndDefaults() {
        QCOMPARE(AddressCountText(0), QStringLiteral("1"));
        QCOMPARE(AddressCountText(513), QStringLiteral("512"));
        QCOMPARE(AddressCountText(-2147483647 - 1), QStringLiteral("1"));
        QCOMPARE(AddressCountText(42), QStringLiteral("42"));
        QCOMPARE(DefaultCellText(kNumberColumn, 300), QStringLiteral("300"));
        QCOMPARE(DefaultCellText(kTypeColumn, 300), QStringLiteral("--"));
        QCOMPARE(DefaultCellText(kAddressColumn, 300), QStringLiteral("44"));
        QCOMPARE(DefaultCellText(kAddressColumn, 256), QStringLiteral("0"));
        QCOMPARE(DefaultCellText(kLineColumn, 300), QStringLiteral("1"));
        QCOMPARE(DefaultCellText(kNameColumn, 300), QStringLiteral(" "));
        // The reset's "--" stands over code 0, whose line the default "1" is.
        QVERIFY(HasLine(kDefaultTypeCode));
    }
};

QTEST_GUILESS_MAIN(ImageFieldsTest)
#include "test_image_fields.moc"
