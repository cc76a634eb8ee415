// DecodeImage and EncodeImage over a display-free window.
#include "model/ImageConversions.h"
#include "platform/AnsiCodePage.h"
#include "platform/Error.h"
#include "tests/support/FakeTableWindow.h"
#include "tests/support/TestSupport.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <cstring>

using namespace zumir;
using zumir::test::FakeTableWindow;
using zumir::test::FillValidTable;

namespace {

// Copies the range out, so embedded zero bytes survive and QCOMPARE can compare and print the
// whole stretch. There is no bounds check: offset + length must stay within kImageSize.
QByteArray Bytes(const ImageBytes& image, int offset, int length) {
    return QByteArray(reinterpret_cast<const char*>(image.data() + offset), length);
}

// Fills the image with a repeatable pattern, so a second call gives the same bytes and can stand
// in for the image before encoding. Only the low 8 bits of i * 7 survive the cast: byte 0 is 0xA5,
// byte 1 is 0xA5 ^ 7 = 0xA2. Since 7 is odd, the values run through all 256 before repeating, so
// neighbouring bytes differ.
ImageBytes Pattern() {
    ImageBytes image;
    for (int i = 0; i < kImageSize; ++i)
        image[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 7));
    return image;
}

// The row's cell texts, for comparing whole rows at once.
QStringList RowTexts(const FakeTableWindow& window, int row) {
    // The loop relies on the four columns being consecutive in the order type, address, line,
    // name. The number column stays out of the list, so the expected lists in the tests have four
    // entries.
    QStringList texts;
    for (int col = kTypeColumn; col <= kNameColumn; ++col)
        texts << const_cast<FakeTableWindow&>(window).cells.Text(col, row);
    return texts;
}

} // namespace

class ImageConversionsTest : public QObject {
    Q_OBJECT

private slots:
    // Everything decoding must replace starts with a different value: types 9, count "7", both
    // flags true. A match after the call therefore shows that the value was written, not that it
    // happened to be right already.
    void decodeAllZeroImage() {
        const ImageBytes image{};
        RowTypeStore rowTypes;
        rowTypes.fill(9);
        FakeTableWindow window;
        window.addressCountText = QStringLiteral("7");
        window.thisConsoleSecond = window.secondConsolePresent = true;
        // Column 0 and the header row belong to the reset; decoding leaves them.
        window.cells.SetText(kNumberColumn, 3, QStringLiteral("3"));
        window.cells.SetText(kAddressColumn, 0, QStringLiteral("Адрес"));

        DecodeImage(image, rowTypes, window);

        // The stored count 0 is raised to 1, and the row count is that one row plus the header.
        QCOMPARE(window.addressCountText, QStringLiteral("1"));
        QCOMPARE(window.rowCount, 2);
        // All rows up to kRowCount are checked, although the shown count is 1: decoding fills the
        // rows beyond it too.
        for (int row = 1; row <= kRowCount; ++row) {
            QCOMPARE(rowTypes[row], std::uint8_t(0));
            QCOMPARE(RowTexts(window, row),
                     QStringList({QStringLiteral("Блок связи"), "0", "1", QString()}));
        }
        QVERIFY(!window.thisConsoleSecond);
        QVERIFY(!window.secondConsolePresent);
        QCOMPARE(window.buttonCountText, QStringLiteral("0"));
        QCOMPARE(window.cells.Text(kNumberColumn, 3), QStringLiteral("3"));
        QCOMPARE(window.cells.Text(kAddressColumn, 0), QStringLiteral("Адрес"));
        QCOMPARE(window.redraws, 1);
    }

    // The count is stored low byte first: 0x58 and 0x02 give 88 + 2 * 256 = 600, which is then cut
    // to 512. Values within 1..512 pass unchanged, as 0x2C and 0x01 do: 44 + 256 = 300.
    void decodeAddressCount_data() {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<QString>("shown");
        QTest::newRow("600 is bounded to 512") << 0x58 << 0x02 << "512";
        QTest::newRow("0 is bounded to 1") << 0x00 << 0x00 << "1";
        QTest::newRow("65535") << 0xFF << 0xFF << "512";
        QTest::newRow("300") << 0x2C << 0x01 << "300";
        QTest::newRow("512") << 0x00 << 0x02 << "512";
        QTest::newRow("1") << 0x01 << 0x00 << "1";
    }
    void decodeAddressCount() {
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(QString, shown);
        ImageBytes image{};
        image[0] = static_cast<std::uint8_t>(low);
        image[1] = static_cast<std::uint8_t>(high);
        RowTypeStore rowTypes{};
        FakeTableWindow window;
        // None of the data rows expects "5", so a count field left as it was would fail the
        // comparison.
        window.addressCountText = QStringLiteral("5");
        DecodeImage(image, rowTypes, window);
        QCOMPARE(window.addressCountText, shown);
        // The field's change report shows header plus the rows.
        QCOMPARE(window.rowCountsSet, std::vector<int>{shown.toInt() + 1});
        QCOMPARE(window.redraws, 1);
    }

    // 255 and 256 stand on either side of the carry into the high byte: FF 00 and then 00 01.
    void encodeAddressCount_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::newRow("300") << "300" << 0x2C << 0x01;
        QTest::newRow("512") << "512" << 0x00 << 0x02;
        QTest::newRow("1") << "1" << 0x01 << 0x00;
        QTest::newRow("255") << "255" << 0xFF << 0x00;
        QTest::newRow("256") << "256" << 0x00 << 0x01;
    }
    void encodeAddressCount() {
        QFETCH(QString, count);
        QFETCH(int, low);
        QFETCH(int, high);
        ImageBytes image{};
        RowTypeStore rowTypes{};
        FakeTableWindow window;
        // The table is filled before the value under test is set, so nothing the filling writes
        // can replace that value. The other encoding tests keep the same order.
        FillValidTable(window);
        window.addressCountText = count;
        EncodeImage(image, rowTypes, window);
        QCOMPARE(int(image[0]), low);
        QCOMPARE(int(image[1]), high);
    }

    // An address of the rows the console uses must lie in 0..255; the integer rules' other forms
    // are accepted within it. Rows beyond the address count keep the low 8 bits, as before.
    void encodeAddress_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("count"); // row 17 is used from 17 on
        QTest::addColumn<int>("byte");      // -1: refused
        QTest::newRow("0") << "0"
                           << "17" << 0;
        QTest::newRow("255") << "255"
                             << "17" << 255;
        QTest::newRow("leading blank") << " 7"
                                       << "17" << 7;
        QTest::newRow("plus sign") << "+12"
                                   << "17" << 12;
        QTest::newRow("minus zero") << "-0"
                                    << "17" << 0;
        QTest::newRow("hex") << "$1F"
                             << "17" << 31;
        QTest::newRow("hex 0xFF") << "0xFF"
                                  << "17" << 255;
        // A bare x works as a hex prefix, just like $ and 0x.
        QTest::newRow("hex x0") << "x0"
                                << "512" << 0;
        QTest::newRow("256") << "256"
                             << "17" << -1;
        QTest::newRow("300") << "300"
                             << "512" << -1;
        QTest::newRow("-1") << "-1"
                            << "17" << -1;
        QTest::newRow("-256") << "-256"
                              << "17" << -1;
        QTest::newRow("hex 0x100") << "0x100"
                                   << "17" << -1;
        // Read as a 32-bit integer this is -1. The test expects the range message for it, so the
        // text must count as an integer and fail on its value.
        QTest::newRow("hex of -1") << "$FFFFFFFF"
                                   << "17" << -1;
        QTest::newRow("int max") << "2147483647"
                                 << "17" << -1;
        QTest::newRow("int min") << "-2147483648"
                                 << "17" << -1;
        // With a count of 16, row 17 is the first row beyond it, so the range check no longer
        // applies and the low 8 bits are stored: 256 gives 0, 300 gives 300 - 256 = 44, -1 gives
        // 255. With a count of 17 the same row is the last one in use and is refused.
        QTest::newRow("256 beyond the count wraps") << "256"
                                                    << "16" << 0;
        QTest::newRow("300 beyond the count wraps") << "300"
                                                    << "1" << 44;
        QTest::newRow("-1 beyond the count") << "-1"
                                             << "16" << 255;
        QTest::newRow("-256 beyond the count") << "-256"
                                               << "16" << 0;
        QTest::newRow("int max beyond the count") << "2147483647"
                                                  << "16" << 255;
        QTest::newRow("int min beyond the count") << "-2147483648"
                                                  << "16" << 0;
    }
    void encodeAddress() {
        QFETCH(QString, text);
        QFETCH(QString, count);
        QFETCH(int, byte);
        // A patterned image gives untouched bytes known values, which the refusal branch below
        // compares against.
        ImageBytes image = Pattern();
        RowTypeStore rowTypes{};
        FakeTableWindow window;
        FillValidTable(window);
        window.addressCountText = count;
        window.cells.SetText(kAddressColumn, 17, text);
        if (byte < 0) {
            // QFAIL records the failure and returns from the test, so the checks after the catch
            // block run only when an Error was thrown.
            try {
                EncodeImage(image, rowTypes, window);
                QFAIL("the address was not refused");
            } catch (const Error& error) {
                // The message quotes the cell text as typed, not the number read from it:
                // "$FFFFFFFF" appears in that form, not as -1.
                QCOMPARE(error.Message(),
                         QStringLiteral("Значение «%1» в строке 17, столбце «Адрес», вне "
                                        "допустимого диапазона: от 0 до 255.")
                             .arg(text));
            }
            // Refused where a text that is no integer would be: the row's type code is written,
            // its address byte and everything after it are not.
            QCOMPARE(int(image[AddressOffset(16)]), 16);
            QCOMPARE(int(image[AddressOffset(17)]), int(Pattern()[AddressOffset(17)]));
            // The control byte is written after the rows, so a refusal in row 17 must leave the
            // pattern's value there.
            QCOMPARE(int(image[kControlByteOffset]), int(Pattern()[kControlByteOffset]));
            return;
        }
        EncodeImage(image, rowTypes, window);
        QCOMPARE(int(image[AddressOffset(17)]), byte);
        QCOMPARE(int(image[AddressOffset(16)]), 16); // the neighbours as FillValidTable left them
        QCOMPARE(int(image[AddressOffset(18)]), 18);
    }

    // A line n is kept as n - 1, and read back as byte + 1. Rows of the console's count must hold
    // 1..256; rows beyond the count keep n - 1 modulo 256, as before.
    void encodeLine_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("count"); // row 9 is used from 9 on
        QTest::addColumn<int>("byte");      // -1: refused
        QTest::addColumn<QString>("decoded");
        QTest::newRow("1") << 0 << "1"
                           << "9" << 0x00 << "1";
        QTest::newRow("256") << 1 << "256"
                             << "9" << 0xFF << "256";
        QTest::newRow("hex 0x100") << 0 << "0x100"
                                   << "9" << 0xFF << "256";
        QTest::newRow("plus sign") << 1 << "+2"
                                   << "512" << 0x01 << "2";
        QTest::newRow("0") << 0 << "0"
                           << "9" << -1 << "";
        QTest::newRow("257") << 0 << "257"
                             << "9" << -1 << "";
        QTest::newRow("-1") << 1 << "-1"
                            << "9" << -1 << "";
        QTest::newRow("int min") << 0 << "-2147483648"
                                 << "512" << -1 << "";
        QTest::newRow("0 beyond the count") << 0 << "0"
                                            << "8" << 0xFF << "256";
        QTest::newRow("257 beyond the count") << 0 << "257"
                                              << "8" << 0x00 << "1";
        QTest::newRow("-1 beyond the count") << 1 << "-1"
                                             << "1" << 0xFE << "255";
        QTest::newRow("int min beyond the count") << 0 << "-2147483648"
                                                  << "8" << 0xFF << "256";
        QTest::newRow("type 2 letters not read") << 2 << "abc"
                                                 << "9" << 0x00 << "";
        QTest::newRow("type 2 empty not read") << 2 << ""
                                               << "9" << 0x00 << "";
        QTest::newRow("type 2 out of range not read") << 2 << "999"
                                                      << "9" << 0x00 << "";
        // What a type the program does not know keeps there stays as the image held it.
        QTest::newRow("type 200 not read, its byte kept")
            << 200 << "x"
            << "9" << int(Pattern()[LineCodeOffset(9)]) << "";
    }
    void encodeLine() {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, count);
        QFETCH(int, byte);
        QFETCH(QString, decoded);
        ImageBytes image = Pattern();
        RowTypeStore rowTypes{};
        rowTypes[9] = static_cast<std::uint8_t>(type);
        FakeTableWindow window;
        FillValidTable(window);
        window.addressCountText = count;
        window.cells.SetText(kLineColumn, 9, text);
        if (byte < 0) {
            try {
                EncodeImage(image, rowTypes, window);
                QFAIL("the line was not refused");
            } catch (const Error& error) {
                QCOMPARE(error.Message(),
                         QStringLiteral("Значение «%1» в строке 9, столбце «Линия», вне "
                                        "допустимого диапазона: от 1 до 256.")
                             .arg(text));
            }
            // The row's address was stored before its line was refused.
            QCOMPARE(int(image[AddressOffset(9)]), 9);
            QCOMPARE(int(image[LineCodeOffset(9)]), int(Pattern()[LineCodeOffset(9)]));
            QCOMPARE(int(image[kControlByteOffset]), int(Pattern()[kControlByteOffset]));
            return;
        }
        EncodeImage(image, rowTypes, window);
        QCOMPARE(int(image[LineCodeOffset(9)]), byte);
        QCOMPARE(int(image[TypeCodeOffset(9)]), type);

        RowTypeStore decodedTypes{};
        FakeTableWindow shown;
        DecodeImage(image, decodedTypes, shown);
        QCOMPARE(int(decodedTypes[9]), type);
        QCOMPARE(shown.cells.Text(kLineColumn, 9), decoded);
        QCOMPARE(shown.cells.Text(kTypeColumn, 9), TypeCellText(std::uint8_t(type)));
    }

    // An empty typeText marks a code without a known name; the test then checks properties of the
    // shown text instead of its wording. The line byte is 42 in all rows: types 0 and 1 show it as
    // 43, the others show an empty cell although the byte is not 0.
    void decodeTypeCodes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("typeText");
        QTest::addColumn<QString>("line");
        QTest::newRow("0") << 0 << "Блок связи"
                           << "43";
        QTest::newRow("1") << 1 << "Блок усиления"
                           << "43";
        QTest::newRow("2") << 2 << "Цифр. АУ"
                           << "";
        QTest::newRow("3") << 3 << ""
                           << "";
        QTest::newRow("255") << 255 << ""
                             << "";
    }
    void decodeTypeCodes() {
        QFETCH(int, code);
        QFETCH(QString, typeText);
        QFETCH(QString, line);
        ImageBytes image{};
        // The count bytes are 0, which decoding raises to 1, so row 100 also lies beyond the
        // address count here.
        image[TypeCodeOffset(100)] = static_cast<std::uint8_t>(code);
        image[AddressOffset(100)] = 200;
        image[LineCodeOffset(100)] = 42;
        RowTypeStore rowTypes{};
        FakeTableWindow window;
        DecodeImage(image, rowTypes, window);
        QCOMPARE(int(rowTypes[100]), code);
        QCOMPARE(window.cells.Text(kAddressColumn, 100), QStringLiteral("200"));
        QCOMPARE(window.cells.Text(kLineColumn, 100), line);
        const QString shownType = window.cells.Text(kTypeColumn, 100);
        if (!typeText.isEmpty()) {
            QCOMPARE(shownType, typeText);
        } else {
            // An unknown code shows visibly, distinct from every known type and from "--".
            QVERIFY(!shownType.isEmpty());
            // "--" is what type cells show after a reset, so an unknown code must look different
            // from it as well as from the known names.
            QVERIFY(std::find(TypeNames.begin(), TypeNames.end(), shownType) == TypeNames.end());
            QVERIFY(shownType != QStringLiteral("--"));
        }
    }

    // Fields are exactly ten bytes in the ANSI code page, padded with zeros. The explicit length
    // 10 is needed for literals with zeros inside, because QByteArray would otherwise stop at the
    // first one.
    void encodeName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("three letters") << "abc" << QByteArray("abc\0\0\0\0\0\0\0", 10) << "abc";
        // Ten characters use the whole field and leave no room for a closing zero, so reading must
        // stop at the field's length.
        QTest::newRow("ten letters fill")
            << "ABCDEFGHIJ" << QByteArray("ABCDEFGHIJ") << "ABCDEFGHIJ";
        QTest::newRow("longer cut to ten")
            << "ABCDEFGHIJKL" << QByteArray("ABCDEFGHIJ") << "ABCDEFGHIJ";
        QTest::newRow("empty") << "" << QByteArray(10, '\0') << "";
        QTest::newRow("one space") << " " << QByteArray(" \0\0\0\0\0\0\0\0\0", 10) << " ";
        // The digit 1 is written as \x31 because a plain 1 after \xB9 would be taken as another
        // digit of that escape.
        QTest::newRow("cyrillic") << "Пульт №1"
                                  << QByteArray("\xCF\xF3\xEB\xFC\xF2 \xB9\x31\0\0", 10)
                                  << "Пульт №1";
        // Each character the code page lacks becomes one question mark, while the euro sign has a
        // code of its own, 0x88. The replacement cannot be undone, so the decoded name differs
        // from the one typed.
        QTest::newRow("not in code page")
            << "a日本€" << QByteArray("a??\x88\0\0\0\0\0\0", 10) << "a??€";
        // The emoji takes two UTF-16 units in a QString but must yield one question mark, not two.
        QTest::newRow("surrogate pair is one character")
            << QString::fromUtf8("x\xF0\x9F\x98\x80y") << QByteArray("x?y\0\0\0\0\0\0\0", 10)
            << "x?y";
    }
    void encodeName() {
        QFETCH(QString, name);
        QFETCH(QByteArray, field);
        QFETCH(QString, decoded);
        ImageBytes image = Pattern();
        RowTypeStore rowTypes{};
        FakeTableWindow window;
        FillValidTable(window);
        window.cells.SetText(kNameColumn, 512, name);
        EncodeImage(image, rowTypes, window);
        // The image started out patterned, so the zeros after a short name show that encoding
        // clears the rest of the field instead of leaving old bytes there.
        QCOMPARE(Bytes(image, NameOffset(512), kNameSize), field);
        QCOMPARE(int(image[kControlByteOffset]), 0x34); // right after the last name field

        FakeTableWindow shown;
        DecodeImage(image, rowTypes, shown);
        QCOMPARE(shown.cells.Text(kNameColumn, 512), decoded);
    }

    // A name ends at its first zero byte, and whatever follows in the field is ignored: "A", 0,
    // "BCDEFGHI" reads as "A". Without a zero all ten bytes belong to the name. Byte 0x98 has no
    // character in code page 1251 and must come back as U+0098 rather than be dropped or replaced.
    void decodeName_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("name");
        QTest::newRow("second byte zero") << QByteArray("A\0BCDEFGHI", 10) << "A";
        QTest::newRow("first byte zero") << QByteArray("\0BCDEFGHIJ", 10) << "";
        QTest::newRow("no zero") << QByteArray("\xC0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\x98", 10)
                                 << QString::fromUtf8("Абвгдежзи\xC2\x98");
    }
    void decodeName() {
        QFETCH(QByteArray, field);
        QFETCH(QString, name);
        ImageBytes image{};
        // memcpy takes kNameSize bytes whatever the array holds, so a new data row must supply a
        // field of at least that length.
        std::memcpy(image.data() + NameOffset(2), field.constData(), kNameSize);
        // The next field's bytes never run into this name.
        std::memcpy(image.data() + NameOffset(3), "ZZZZZZZZZZ", kNameSize);
        RowTypeStore rowTypes{};
        FakeTableWindow window;
        DecodeImage(image, rowTypes, window);
        QCOMPARE(window.cells.Text(kNameColumn, 2), name);
        QCOMPARE(window.cells.Text(kNameColumn, 3), QStringLiteral("ZZZZZZZZZZ"));
    }

    // Decoding takes any non-zero flag byte as true, here 0x80 and 7, while encoding writes just 0
    // or 1. A flag byte can therefore change on its way through the window without changing its
    // meaning.
    void flagsAndButtonCount() {
        ImageBytes image{};
        image[kSecondConsolePresentOffset] = 0x80;
        image[kThisConsoleSecondOffset] = 7;
        image[kButtonCountOffset] = 7;
        image[kControlByteOffset] = 0x99; // not read by decoding
        RowTypeStore rowTypes{};
        FakeTableWindow window;
        DecodeImage(image, rowTypes, window);
        QVERIFY(window.secondConsolePresent);
        QVERIFY(window.thisConsoleSecond);
        QCOMPARE(window.buttonCountText, QStringLiteral("7"));

        // 255 checks that the byte is read as unsigned; taken as signed it would show "-1".
        image[kButtonCountOffset] = 255;
        DecodeImage(image, rowTypes, window);
        QCOMPARE(window.buttonCountText, QStringLiteral("255"));

        FillValidTable(window);
        EncodeImage(image, rowTypes, window);
        QCOMPARE(int(image[kSecondConsolePresentOffset]), 1);
        QCOMPARE(int(image[kThisConsoleSecondOffset]), 1);
        // The image still held 255 here, so the 0 was written by encoding: the button count is
        // cleared, not carried over.
        QCOMPARE(int(image[kButtonCountOffset]), 0);
        QCOMPARE(int(image[kControlByteOffset]), 0x34);

        // The two flags now take opposite values, first one way and then the other. With equal
        // values a mix-up of the two offsets would go unnoticed.
        window.secondConsolePresent = false;
        EncodeImage(image, rowTypes, window);
        QCOMPARE(int(image[kSecondConsolePresentOffset]), 0);
        QCOMPARE(int(image[kThisConsoleSecondOffset]), 1);
        window.thisConsoleSecond = false;
        window.secondConsolePresent = true;
        EncodeImage(image, rowTypes, window);
        QCOMPARE(int(image[kSecondConsolePresentOffset]), 1);
        QCOMPARE(int(image[kThisConsoleSecondOffset]), 0);
    }

    void encodeLeavesTailUntouched() {
        ImageBytes image = Pattern();
        // The copy has to be taken before encoding, which changes the image in place.
        const ImageBytes before = image;
        RowTypeStore rowTypes{};
        FakeTableWindow window;
        FillValidTable(window);
        EncodeImage(image, rowTypes, window);
        QCOMPARE(Bytes(image, kUnusedOffset, kImageSize - kUnusedOffset),
                 Bytes(before, kUnusedOffset, kImageSize - kUnusedOffset));
    }

    // Rows beyond the address count are encoded and decoded like the others.
    void rowBeyondCount() {
        ImageBytes image{};
        RowTypeStore rowTypes{};
        rowTypes[400] = 1;
        FakeTableWindow window;
        FillValidTable(window);
        window.addressCountText = QStringLiteral("3");
        window.cells.SetText(kAddressColumn, 400, QStringLiteral("77"));
        window.cells.SetText(kLineColumn, 400, QStringLiteral("12"));
        window.cells.SetText(kNameColumn, 400, QStringLiteral("Дальний"));
        EncodeImage(image, rowTypes, window);
        QCOMPARE(int(image[0]), 3);
        QCOMPARE(int(image[TypeCodeOffset(400)]), 1);
        QCOMPARE(int(image[AddressOffset(400)]), 77);
        QCOMPARE(int(image[LineCodeOffset(400)]), 11);
        // Seven Cyrillic letters take seven bytes in the code page, so reading seven bytes returns
        // the whole name without the padding.
        QCOMPARE(FromAnsi(Bytes(image, NameOffset(400), 7)), QStringLiteral("Дальний"));

        RowTypeStore decodedTypes{};
        FakeTableWindow shown;
        DecodeImage(image, decodedTypes, shown);
        QCOMPARE(shown.addressCountText, QStringLiteral("3"));
        // The visible rows follow the count of 3 plus the header, even though row 400 was filled
        // as well.
        QCOMPARE(shown.rowCount, 4);
        QCOMPARE(int(decodedTypes[400]), 1);
        QCOMPARE(RowTexts(shown, 400), QStringList({QStringLiteral("Блок усиления"), "77", "12",
                                                    QStringLiteral("Дальний")}));
    }

    // A failing cell ends the encoding at once: the image holds the count, the rows before, the
    // failing row's type code (and its address byte when the line failed), and nothing else new.
    void failureLeavesPartialImage_data() {
        // QtTest checks at run time that a streamed value has the column's declared type, hence
        // the int casts on the column constants below.
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: the text is no integer
        const QString none;
        QTest::newRow("address letters") << int(kAddressColumn) << "1x" << none;
        QTest::newRow("address hex prefix alone") << int(kAddressColumn) << "$" << none;
        // Blanks are accepted in front of a number, as encodeAddress_data shows with " 7", but not
        // after it.
        QTest::newRow("address trailing blank") << int(kAddressColumn) << "5 " << none;
        QTest::newRow("address empty") << int(kAddressColumn) << "" << none;
        QTest::newRow("line letters") << int(kLineColumn) << "abc" << none;
        // One more than the largest int. It is reported as no integer, not as out of range,
        // because the range check needs a value that could be read.
        QTest::newRow("line overflow") << int(kLineColumn) << "2147483648" << none;
        QTest::newRow("address out of range")
            << int(kAddressColumn) << "256"
            << QStringLiteral("Значение «256» в строке 5, столбце «Адрес», вне допустимого "
                              "диапазона: от 0 до 255.");
        QTest::newRow("line out of range")
            << int(kLineColumn) << "0"
            << QStringLiteral("Значение «0» в строке 5, столбце «Линия», вне допустимого "
                              "диапазона: от 1 до 256.");
    }
    void failureLeavesPartialImage() {
        QFETCH(int, col);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const int failing = 5;
        const ImageBytes before = Pattern();
        ImageBytes image = before;
        RowTypeStore rowTypes{};
        // The types alternate between 1 and 0, and both have a line. Row 5 gets type 1, so its
        // line cell is really read; with type 2 the bad line text would be skipped and nothing
        // would fail.
        for (int row = 1; row <= kRowCount; ++row)
            rowTypes[row] = static_cast<std::uint8_t>(row % 2);
        FakeTableWindow window;
        window.addressCountText = QStringLiteral("300");
        window.thisConsoleSecond = window.secondConsolePresent = true;
        for (int row = 1; row <= kRowCount; ++row) {
            // From row 246 on, row + 10 exceeds 255 and would be refused within the count of 300.
            // Encoding stops at row 5 and does not get there, so the failing row has to stay below
            // 246.
            window.cells.SetText(kAddressColumn, row, QString::number(row + 10));
            window.cells.SetText(kLineColumn, row, QString::number(row % 200 + 1));
            window.cells.SetText(kNameColumn, row, QStringLiteral("n%1").arg(row));
        }
        window.cells.SetText(col, failing, text);

        // The expected image is built by following the encoding's order: count, then type, address
        // and line of each row up to the failure. The name fields are left as they were even for
        // rows 1 to 4, although their cells hold names, so names must not be stored before the row
        // loop has got past row 5.
        ImageBytes expected = before;
        expected[0] = 0x2C;
        expected[1] = 0x01;
        for (int row = 1; row <= failing; ++row) {
            expected[TypeCodeOffset(row)] = rowTypes[row];
            if (row == failing && col == kAddressColumn)
                break;
            expected[AddressOffset(row)] = static_cast<std::uint8_t>(row + 10);
            if (row == failing)
                break;
            // The cell holds row % 200 + 1 and the stored byte is one less, so row 4 has "5" in
            // the cell and 4 in the image.
            expected[LineCodeOffset(row)] = static_cast<std::uint8_t>(row % 200);
        }

        try {
            EncodeImage(image, rowTypes, window);
            QFAIL("the encoding did not fail");
        } catch (const Error& error) {
            QCOMPARE(error.Message(),
                     message.isEmpty()
                         ? QStringLiteral("Значение «%1» в строке 5, столбце «%2», не является "
                                          "целым числом.")
                               .arg(text, col == kAddressColumn ? QStringLiteral("Адрес")
                                                                : QStringLiteral("Линия"))
                         : message);
        }
        // The comparison covers the whole image, so a stray write anywhere fails the test. Going
        // byte by byte lets the message name the offset and both values.
        for (int i = 0; i < kImageSize; ++i) {
            if (image[i] != expected[i])
                QFAIL(qPrintable(QStringLiteral("byte %1 is %2, expected %3")
                                     .arg(i)
                                     .arg(image[i])
                                     .arg(expected[i])));
        }
    }

    // After a reset the type cells show "--", yet the codes come from the row type store.
    void encodeAfterReset() {
        // The types are set in the store and ResetTable is given just the window, so the codes 2
        // and 1 must reach the image although the cells show "--".
        ImageBytes image = Pattern();
        RowTypeStore rowTypes{};
        rowTypes[4] = 2;
        rowTypes[5] = 1;
        FakeTableWindow window;
        ResetTable(window);
        QCOMPARE(window.cells.Text(kTypeColumn, 4), QStringLiteral("--"));
        EncodeImage(image, rowTypes, window);
        QCOMPARE(int(image[0]), 1);
        QCOMPARE(int(image[1]), 0);
        QCOMPARE(int(image[TypeCodeOffset(3)]), 0);
        QCOMPARE(int(image[TypeCodeOffset(4)]), 2);
        QCOMPARE(int(image[TypeCodeOffset(5)]), 1);
        // The count after a reset is 1, so row 300 lies beyond it and its address wraps to 300 -
        // 256 = 44 instead of being refused.
        QCOMPARE(int(image[AddressOffset(300)]), 300 % 256);
        QCOMPARE(int(image[LineCodeOffset(4)]), 0);
        QCOMPARE(int(image[LineCodeOffset(5)]), 0);
        // A reset name cell encodes as a single space followed by zeros, not as an empty field.
        QCOMPARE(Bytes(image, NameOffset(7), kNameSize), QByteArray(" \0\0\0\0\0\0\0\0\0", 10));
    }

    // A line cell of a row without a line is never converted, so it cannot fail the encoding.
    void lineOfRowWithoutLineIsNotRead() {
        ImageBytes image{};
        RowTypeStore rowTypes{};
        rowTypes[5] = 2;
        FakeTableWindow window;
        FillValidTable(window);
        window.cells.SetText(kLineColumn, 5, QStringLiteral("буквы"));
        EncodeImage(image, rowTypes, window);
        QCOMPARE(int(image[LineCodeOffset(5)]), 0);
        // The control byte is stored after the rows, so finding 0x34 here shows that encoding got
        // past row 5 to its end.
        QCOMPARE(int(image[kControlByteOffset]), 0x34);
    }

    // Any image with the fields as encoding writes them decodes and encodes back to itself.
    void roundTripOfEncodedImages() {
        // The fixed seed gives the same images on each run, so a failure can be repeated.
        QRandomGenerator random(20261215);
        for (int round = 0; round < 20; ++round) {
            ImageBytes image;
            // Random bytes serve as they are for addresses and for lines of types that have one:
            // any byte is a valid address, and byte + 1 falls within 1..256. The fields with
            // narrower rules are overwritten below.
            for (auto& byte : image)
                byte = static_cast<std::uint8_t>(random.bounded(256));
            // The upper bound is exclusive, so the count is 1..512. A count outside that range
            // would be bounded by decoding and would not come back unchanged.
            const int count = random.bounded(1, 513);
            image[0] = static_cast<std::uint8_t>(count % 256);
            image[1] = static_cast<std::uint8_t>(count / 256);
            for (int row = 1; row <= kRowCount; ++row) {
                // Codes 0, 1 and 2 mostly, an unknown one now and then.
                const int pick = random.bounded(10);
                // Picks 0 to 8 give the codes 0, 1 and 2 equally often, and pick 9 gives 3 + 9 =
                // 12. The type has to be set before the HasLine check that follows, which depends
                // on it.
                image[TypeCodeOffset(row)] =
                    static_cast<std::uint8_t>(pick < 9 ? pick % 3 : 3 + pick);
                // Encoding writes 0 for a row without a line, so a random byte left here would not
                // survive the round trip.
                if (!HasLine(image[TypeCodeOffset(row)]))
                    image[LineCodeOffset(row)] = 0;
                const int length = random.bounded(kNameSize + 1);
                for (int i = 0; i < kNameSize; ++i) {
                    auto& byte = image[NameOffset(row) + i];
                    // Bytes before the chosen length are 1..255 and the rest are 0. A zero inside
                    // the name would end it on decoding, and encoding would then clear the bytes
                    // after it.
                    byte = i < length ? static_cast<std::uint8_t>(random.bounded(1, 256)) : 0;
                }
            }
            // The last fields get the values encoding can produce: flags of 0 or 1, a button count
            // of 0 and the control byte 0x34.
            image[kSecondConsolePresentOffset] = static_cast<std::uint8_t>(random.bounded(2));
            image[kThisConsoleSecondOffset] = static_cast<std::uint8_t>(random.bounded(2));
            image[kButtonCountOffset] = 0;
            image[kControlByteOffset] = 0x34;

            RowTypeStore rowTypes{};
            FakeTableWindow window;
            DecodeImage(image, rowTypes, window);
            ImageBytes encoded{};
            // The store filled by decoding is passed on, since the type codes travel through it
            // and not through the cell texts. The target starts zeroed, so no byte can match just
            // because it was copied from the source.
            EncodeImage(encoded, rowTypes, window);
            // The comparison stops at kUnusedOffset: the tail is random in the source, and
            // encoding leaves it at 0 in the target.
            QCOMPARE(Bytes(encoded, 0, kUnusedOffset), Bytes(image, 0, kUnusedOffset));
        }
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ImageConversionsTest)
#include "test_image_conversions.moc"
