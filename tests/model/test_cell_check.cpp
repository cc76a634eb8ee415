// The checks a save and a console write make of the table, as the table marks them and the
// encoding refuses them; the table's own defaults; the characters a name may hold; the button
// count a file keeps.
#include "model/AddressTable.h"
#include "model/CellCheck.h"
#include "model/ConfigImage.h"
#include "model/ImageConversions.h"
#include "model/NameCharacters.h"
#include "model/RowTypes.h"
#include "platform/AnsiCodePage.h"
#include "tests/support/FakeTableWindow.h"

#include <QTest>

using namespace zumir;
using zumir::test::FakeTableWindow;

// Qt Test runs each private slot as a test, once for every row added by the slot of the same name
// ending in _data. The table tests reset a FakeTableWindow, change the cells or fields their case
// needs and encode it into an ImageBytes, while the name tests work on strings and bytes alone.
// StoredCount is a plain private function, so it is not run as a test.
class CellCheckTest : public QObject {
    Q_OBJECT

private slots:
    // A reset table raised to the most rows passes every check: each row's address is the one a
    // console receives for it, and the bytes are those the encoding gave before it checked ranges
    // (the low 8 bits of the row number).
    void resetTableSavesAtEveryCount_data() {
        // 300 and 512 need both bytes of the stored count, which 1 does not.
        QTest::addColumn<int>("count");
        QTest::newRow("1") << 1;
        QTest::newRow("300") << 300;
        QTest::newRow("512") << 512;
    }
    // Only the count varies between runs. Cells and bytes are checked in rows beyond it too, so
    // with a count of 1 the later rows must still hold their reset addresses.
    void resetTableSavesAtEveryCount() {
        QFETCH(int, count);
        FakeTableWindow window;
        ResetTable(window);
        window.SetAddressCountValue(count);
        // The address text wraps after 255: row 256 gives 0, row 300 gives 300 - 256 = 44, and row
        // 512 gives 0 again.
        QCOMPARE(window.cells.Text(kAddressColumn, 255), QStringLiteral("255"));
        QCOMPARE(window.cells.Text(kAddressColumn, 256), QStringLiteral("0"));
        QCOMPARE(window.cells.Text(kAddressColumn, 300), QStringLiteral("44"));
        QCOMPARE(window.cells.Text(kAddressColumn, 512), QStringLiteral("0"));
        RowTypeStore rowTypes{};
        ImageBytes image{};
        EncodeImageForFile(image, rowTypes, window);
        QCOMPARE(StoredCount(image), count);
        // Rows count from 1 because row 0 of the table is its header.
        for (int row = 1; row <= kRowCount; ++row) {
            // A plain comparison with QFAIL puts the row number in the message; QCOMPARE would
            // report only the two values.
            if (image[AddressOffset(row)] != (row & 0xFF))
                QFAIL(qPrintable(QStringLiteral("row %1 has address %2")
                                     .arg(row)
                                     .arg(image[AddressOffset(row)])));
            // The reset line text is 1 while its stored code is 0, so text and byte must not be
            // compared as the same number.
            QCOMPARE(int(image[LineCodeOffset(row)]), 0);
        }
    }

    // One table of cell texts: what the mark calls faulty is exactly what the encoding refuses,
    // with the same text.
    void markAndEncodingAgree_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault"); // the end of the message; empty: accepted
        const int a = kAddressColumn;
        const int l = kLineColumn;
        const QString integer = QStringLiteral("не является целым числом.");
        const QString addresses = QStringLiteral("вне допустимого диапазона: от 0 до 255.");
        const QString lines = QStringLiteral("вне допустимого диапазона: от 1 до 256.");
        QTest::newRow("address in range") << a << 2 << 0 << "255"
                                          << "";
        QTest::newRow("address 0") << a << 2 << 0 << "0"
                                   << "";
        QTest::newRow("address hexadecimal") << a << 2 << 0 << "$1F"
                                             << "";
        // 0x100 is 256, one above the limit, so the range applies to the value read and not to the
        // way it is written.
        QTest::newRow("address hexadecimal too big") << a << 2 << 0 << "0x100" << addresses;
        QTest::newRow("address out of range") << a << 2 << 0 << "256" << addresses;
        QTest::newRow("address negative") << a << 2 << 0 << "-1" << addresses;
        QTest::newRow("address no integer") << a << 2 << 0 << "abc" << integer;
        QTest::newRow("address empty") << a << 2 << 0 << "" << integer;
        // Row 9 lies past the count of 5 that the test sets. A number out of range passes there,
        // whereas the next case shows that text which is no integer is still refused.
        QTest::newRow("address beyond the count, too big") << a << 9 << 0 << "300"
                                                           << "";
        QTest::newRow("address beyond the count, no integer") << a << 9 << 0 << "x" << integer;
        QTest::newRow("line in range") << l << 3 << 1 << "256"
                                       << "";
        QTest::newRow("line hexadecimal") << l << 3 << 1 << "0x10"
                                          << "";
        // Lines start at 1, unlike addresses, so 0 is refused here and 256 is accepted above.
        QTest::newRow("line 0") << l << 3 << 0 << "0" << lines;
        QTest::newRow("line 257") << l << 3 << 1 << "257" << lines;
        QTest::newRow("line empty") << l << 3 << 0 << "" << integer;
        QTest::newRow("line no integer") << l << 3 << 1 << "1 2" << integer;
        // With type 2 the line cell is not checked at all: even abc passes in a used row.
        QTest::newRow("line of a type without one") << l << 3 << 2 << "abc"
                                                    << "";
        QTest::newRow("line beyond the count, too big") << l << 9 << 1 << "999"
                                                        << "";
    }
    // Each case runs through three judges, FindCellFault and both encodings, against one expected
    // message. A change to a rule in just one of them fails here.
    void markAndEncodingAgree() {
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, fault);
        FakeTableWindow window;
        ResetTable(window);
        // Five rows in use put rows 2 and 3 of the cases inside the count and row 9 outside it.
        window.SetAddressCountValue(5);
        RowTypeStore rowTypes{};
        // The type is set in the store only, indexed by the table's row number, and the type cell
        // keeps its reset text. The mark and the encodings both take the type from this store.
        rowTypes[row] = static_cast<std::uint8_t>(type);
        window.cells.SetText(col, row, text);

        const std::optional<CellFault> found =
            FindCellFault(text, col, row, rowTypes[row], UsedRows(window.AddressCountValue()));
        QCOMPARE(found.has_value(), !fault.isEmpty());
        const QString columnName =
            col == kAddressColumn ? QStringLiteral("Адрес") : QStringLiteral("Линия");
        // The last call fills %3 and %4 together. For an accepted case the fault is empty and the
        // sentence stops after the comma, so it serves only as a text no real message should
        // match.
        const QString expected = QStringLiteral("Значение «%1» в строке %2, столбце «%3», %4")
                                     .arg(text)
                                     .arg(row)
                                     .arg(columnName, fault);
        // The tip has to name the column and its range even when the fault is that the text is no
        // integer.
        if (found) {
            QCOMPARE(CellFaultText(*found), expected);
            const QString tip = CellFaultTip(*found);
            QVERIFY2(tip.contains(columnName) &&
                         tip.contains(col == kAddressColumn ? QStringLiteral("от 0 до 255")
                                                            : QStringLiteral("от 1 до 256")),
                     qPrintable(tip));
        }
        ImageBytes image{};
        // The file's encoding and the console's must refuse the same cells, so both run on the
        // same table.
        for (const bool forFile : {false, true}) {
            try {
                if (forFile)
                    EncodeImageForFile(image, rowTypes, window);
                else
                    EncodeImage(image, rowTypes, window);
                // Reached only when the encoding did not throw, which is right just for the cases
                // with no expected fault.
                QVERIFY2(fault.isEmpty(), "the encoding took a marked cell");
            } catch (const CellError& error) {
                // An accepted case that throws also fails here, since its expected text has no
                // ending.
                QCOMPARE(error.Message(), expected);
                QCOMPARE(error.Col(), col);
                QCOMPARE(error.Row(), row);
            }
        }
    }

    // A name keeps every character it is given, or the character is named: Windows-1251 letters
    // and signs pass; what the code page lacks and control characters do not.
    void nameCharacters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refused"); // the first character refused; empty: none
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("said");
        QTest::newRow("Cyrillic and signs")
            << QStringLiteral("Зал №1 «А» ёЁ") << QString() << 0 << QString();
        QTest::newRow("omega") << QStringLiteral("Зал Ω") << QStringLiteral("Ω") << 1
                               << QStringLiteral("«Ω», которого нет в кодировке Windows-1251");
        // Every occurrence counts, repeated ones included: two omegas and one ä make 3, while only
        // the first omega is named.
        QTest::newRow("two outside the code page")
            << QStringLiteral("ΩäΩ") << QStringLiteral("Ω") << 3
            << QStringLiteral("«Ω», которого нет в кодировке Windows-1251");
        QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("\t") << 1
                             << QStringLiteral("U+0009 (управляющий)");
        QTest::newRow("escape") << QStringLiteral("\x1B") << QStringLiteral("\x1B") << 1
                                << QStringLiteral("U+001B (управляющий)");
        // A string holding one NUL has length 1 and is not empty, so it stays distinct from the
        // empty string that means nothing was refused.
        QTest::newRow("NUL") << QString(QChar(u'\0')) << QString(QChar(u'\0')) << 1
                             << QStringLiteral("U+0000 (управляющий)");
        QTest::newRow("DEL") << QStringLiteral("\x7F") << QStringLiteral("\x7F") << 1
                             << QStringLiteral("U+007F (управляющий)");
        QTest::newRow("the code page's empty byte 0x98")
            << QString(QChar(u'\u0098')) << QString(QChar(u'\u0098')) << 1
            << QStringLiteral("U+0098 (управляющий)");
        // Conversions commonly put a question mark in place of a character they cannot hold, but
        // one that was typed is an ordinary character and passes.
        QTest::newRow("question mark stays") << QStringLiteral("?") << QString() << 0 << QString();
        // QString holds this character as two 16-bit units. It must be counted once and returned
        // whole, not as half a pair.
        QTest::newRow("character beyond 16 bits")
            << QString::fromUcs4(U"x\U0001F600") << QString::fromUcs4(U"\U0001F600") << 1
            << QStringLiteral("«%1», которого нет в кодировке Windows-1251")
                   .arg(QString::fromUcs4(U"\U0001F600"));
    }
    void nameCharacters() {
        QFETCH(QString, name);
        QFETCH(QString, refused);
        QFETCH(int, count);
        QFETCH(QString, said);
        QCOMPARE(FirstUnstorableNameCharacter(name), refused);
        QCOMPARE(int(CountUnstorableNameCharacters(name)), count);
        // Accepted names have no character to describe, so the wording is checked only for refused
        // ones.
        if (!refused.isEmpty())
            QCOMPARE(UnstorableNameCharacterText(refused), said);
    }

    // Every byte a name may hold is one the image check lets a write send, and back.
    void nameRuleMatchesTheImageBytes() {
        // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would
        // not end.
        for (int byte = 0; byte < 256; ++byte) {
            const char raw = static_cast<char>(byte);
            // The length is passed explicitly, so byte 0 is a character to convert and not the end
            // of a string.
            const QString character = FromAnsi(&raw, 1);
            QCOMPARE(FirstUnstorableNameCharacter(character).isEmpty(),
                     IsNameByte(static_cast<std::uint8_t>(byte)));
        }
    }

    // A file keeps the button count the window shows; the console's write has 0 there.
    void buttonCountKeptForFiles_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("kept");
        QTest::newRow("after a read") << "12" << 12;
        QTest::newRow("most") << "255" << 255;
        // A reset table shows this text, which is no number, and the file then gets 0.
        QTest::newRow("none shown") << "--" << 0;
    }
    void buttonCountKeptForFiles() {
        QFETCH(QString, shown);
        QFETCH(int, kept);
        FakeTableWindow window;
        ResetTable(window);
        window.SetButtonCountText(shown);
        RowTypeStore rowTypes{};
        ImageBytes image{};
        EncodeImageForFile(image, rowTypes, window);
        QCOMPARE(int(image[kButtonCountOffset]), kept);
        // The same image is used again on purpose: it still holds the kept count, such as 12, so
        // the console's encoding must set the byte to 0 and not just leave it alone.
        EncodeImage(image, rowTypes, window);
        QCOMPARE(int(image[kButtonCountOffset]), 0);
    }

private:
    // The count is stored low byte first: 300 is 44 + 256 * 1.
    static int StoredCount(const ImageBytes& image) {
        return image[kAddressCountOffset] + 256 * image[kAddressCountOffset + 1];
    }
};

QTEST_GUILESS_MAIN(CellCheckTest)
#include "test_cell_check.moc"
