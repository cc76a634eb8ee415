// CSV tables without a display: what is written, what is read and refused, and the round trips
// between settings images and CSV.
#include "files/CsvTable.h"
#include "model/AddressTable.h"
#include "model/ConfigDocument.h"
#include "model/ImageConversions.h"
#include "model/NameCharacters.h"
#include "model/PrintableText.h"
#include "platform/AnsiCodePage.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cerrno>
#include <memory>

using namespace zumir;
using zumir::test::ScopedWorkDir;

// Checks the CSV form of the settings table from both ends: images are turned into CSV text and
// back, and hand-written texts are parsed and compared with expected rows or an expected fault.
// Helpers build seeded random images, expected rows and encoded byte strings. Tests that run over
// many inputs take them from a paired slot whose name ends in _data, which is why the fault kind
// and the row type are registered as metatypes here. A parsed table holds either rows or one fault
// with its line number, and the later tests cover applying rows to a document, the operator's
// messages and reading and writing files.
Q_DECLARE_METATYPE(zumir::CsvFaultKind)
Q_DECLARE_METATYPE(zumir::CsvRow)

namespace {

const QByteArray kBom("\xEF\xBB\xBF");
const QByteArray kHeader = QStringLiteral("Кнопка;Тип;Адрес;Линия;Имя\r\n").toUtf8();

// The layout's offsets are ints.
std::uint8_t& At(ImageBytes& image, int offset) {
    return image[static_cast<std::size_t>(offset)];
}
std::uint8_t At(const ImageBytes& image, int offset) {
    return image[static_cast<std::size_t>(offset)];
}

QByteArray Utf8(const QString& text) {
    return text.toUtf8();
}

// A random byte a name may hold (no control code: a CSV table refuses those).
std::uint8_t RandomNameByte(QRandomGenerator& random) {
    // Draws again until the byte is allowed, so the allowed bytes stay equally likely. The draw
    // covers 1 to 255: zero is left out because it serves as a name's padding.
    for (;;) {
        const auto byte = static_cast<std::uint8_t>(1 + random.bounded(255));
        if (IsNameByte(byte))
            return byte;
    }
}

// An image as a console might hold it: any type code, address and line byte, names of any bytes a
// name may hold (no zero inside a name but its padding), count n.
ImageBytes RandomImage(quint32 seed, int count) {
    // The seed fixes the whole sequence, so a failing data row fails the same way on the next run.
    // Adding or reordering draws below changes the image that a given seed produces.
    QRandomGenerator random(seed);
    ImageBytes image;
    // Noise goes in first and the fields with rules are written over it. In the other order the
    // noise would spoil the count and the zero padding of the names.
    for (auto& byte : image)
        byte = static_cast<std::uint8_t>(random.bounded(256));
    // The count takes two bytes, low byte first: 512 is 0x200, stored as 0 and then 2.
    image[kAddressCountOffset] = static_cast<std::uint8_t>(count & 0xFF);
    image[kAddressCountOffset + 1] = static_cast<std::uint8_t>(count >> 8);
    // Names are laid down for the rows beyond count too, so the hidden part of the image also
    // keeps the padding rule.
    for (int row = 1; row <= kRowCount; ++row) {
        // The length runs from 0 to kNameSize inclusive, so both empty names and full ones without
        // a terminating zero occur.
        const int length = random.bounded(kNameSize + 1);
        for (int i = 0; i < kNameSize; ++i)
            At(image, NameOffset(row) + i) = i < length ? RandomNameByte(random) : 0;
    }
    return image;
}

// Names that hold every byte a name may hold between them, separators and quotes included; full
// 10-byte names have no terminating zero.
void NamesOfEveryByte(ImageBytes& image) {
    // Counts the bytes placed so far, not the values tried, so skipped values leave no gap in the
    // names.
    int at = 0;
    for (int value = 1; value <= 255; ++value) {
        if (!IsNameByte(static_cast<std::uint8_t>(value)))
            continue;
        // Placement runs on from name to name: with 10-byte names, at = 23 gives row 3, position
        // 3. At most 255 bytes are placed, which needs no more than 26 rows, so the image must
        // show at least that many for the CSV to carry them; the caller uses 40.
        const int row = 1 + at / kNameSize;
        At(image, NameOffset(row) + at % kNameSize) = static_cast<std::uint8_t>(value);
        ++at;
    }
}

// Fails with a message naming the first byte the CSV covers that the round trip changed.
void CompareCoveredBytes(const ImageBytes& original, const ImageBytes& back, int count) {
    // A failed check here leaves only this helper. The calling test is marked as failed but still
    // runs its remaining lines.
    QCOMPARE(back[kAddressCountOffset], original[kAddressCountOffset]);
    QCOMPARE(back[kAddressCountOffset + 1], original[kAddressCountOffset + 1]);
    for (int row = 1; row <= count; ++row) {
        const QByteArray where = QByteArray("row ") + QByteArray::number(row);
        const std::uint8_t code = At(original, TypeCodeOffset(row));
        QVERIFY2(At(back, TypeCodeOffset(row)) == code, where + " type");
        QVERIFY2(At(back, AddressOffset(row)) == At(original, AddressOffset(row)),
                 where + " address");
        // The line byte is compared just for types that have a line. For the others the CSV cell
        // is empty, so a random byte in the original has no way to come back.
        if (HasLine(code))
            QVERIFY2(At(back, LineCodeOffset(row)) == At(original, LineCodeOffset(row)),
                     where + " line");
        for (int i = 0; i < kNameSize; ++i)
            QVERIFY2(At(back, NameOffset(row) + i) == At(original, NameOffset(row) + i),
                     where + " name");
    }
}

CsvTable Parse(const QByteArray& text) {
    return ParseCsvTable(text);
}

// Builds an expected row in the parser's terms: line is the number shown to the operator, 1 to
// 256, and 0 stands for no line. An unset type is passed as code 0 with the flag raised, since the
// code alone can't tell "--" from the first named type.
CsvRow Row(std::uint8_t type, std::uint8_t address, int line, const QString& name,
           bool unset = false) {
    CsvRow row;
    row.type = type;
    row.typeUnset = unset;
    row.address = address;
    row.line = line;
    row.name = name;
    return row;
}

} // namespace

// Qt Test runs the private slots as separate tests and pairs a slot with the one of the same name
// plus _data. The slots share no members, so they can be run singly or moved about.
class CsvTableTest : public QObject {
    Q_OBJECT

private slots:
    void roundTripKeepsCoveredBytes_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("count");
        // The u suffix matters: the column is quint32, and Qt Test refuses a data value whose type
        // differs from its column's.
        QTest::newRow("one row") << 1u << 1;
        QTest::newRow("37 rows") << 2u << 37;
        // Seed 3 is also the switch that makes the test body fill the names with the full set of
        // allowed bytes. Change the seed here and the test there must change with it.
        QTest::newRow("every byte in names") << 3u << 40;
        QTest::newRow("all 512 rows") << 4u << 512;
        QTest::newRow("all 512 rows again") << 5u << 512;
    }
    // zmr -> csv -> zmr over an empty base: the count and every field of every shown row come
    // back byte for byte, whatever type codes (also those without a name) and name bytes.
    void roundTripKeepsCoveredBytes() {
        QFETCH(quint32, seed);
        QFETCH(int, count);
        ImageBytes original = RandomImage(seed, count);
        // Runs after the random fill and overwrites the names at the start of the table; types,
        // addresses and lines keep their random values.
        if (seed == 3)
            NamesOfEveryByte(original);

        const QByteArray csv = CsvFromImage(original);
        // The braces zero the base. The checks on the flags and the button count below rely on
        // this: a nonzero byte there could then have come from nowhere but the import.
        ImageBytes back{};
        const CsvFault fault = ImageFromCsv(csv, back);
        QVERIFY2(fault.kind == CsvFaultKind::None, qPrintable(CsvFaultText(fault)));
        CompareCoveredBytes(original, back, count);
        // Nothing the table lacks came from the CSV: the base was zero.
        QCOMPARE(back[kSecondConsolePresentOffset], std::uint8_t(0));
        QCOMPARE(back[kThisConsoleSecondOffset], std::uint8_t(0));
        QCOMPARE(back[kButtonCountOffset], std::uint8_t(0));
        // The control byte is the exception to "left as in the base": it must be kControlByteValue
        // after an import even though the base held zero.
        QCOMPARE(back[kControlByteOffset], kControlByteValue);
    }

    // An image as the window saves it (flags 0/1, zero after each name, no line on rows without
    // one) comes back whole over itself as the base, the button count included.
    void roundTripOverItsOwnBaseKeepsEveryByte() {
        ImageBytes original = RandomImage(7, 200);
        // Goes through the whole table, not just the 200 shown rows, because the comparison at the
        // end covers the whole image.
        for (int row = 1; row <= kRowCount; ++row) {
            if (!HasLine(At(original, TypeCodeOffset(row))))
                At(original, LineCodeOffset(row)) = 0;
        }
        original[kSecondConsolePresentOffset] = 1;
        original[kThisConsoleSecondOffset] = 0;
        original[kControlByteOffset] = kControlByteValue;
        original[kButtonCountOffset] = 17;

        // The base must be a full copy. The button count, the flags and the rows after 200 are not
        // in the CSV, so they can match at the end only by being kept from here.
        ImageBytes back = original;
        QCOMPARE(ImageFromCsv(CsvFromImage(original), back).kind, CsvFaultKind::None);
        // Compares byte by byte rather than whole images so that the message can give the offset
        // of the first difference.
        for (int i = 0; i < kImageSize; ++i)
            QVERIFY2(At(back, i) == At(original, i), qPrintable(QStringLiteral("byte %1").arg(i)));
    }

    // The text itself: mark, header, CR LF, ";", quoting as RFC 4180, the type as the table shows
    // it, no line for a type without one, names with their spaces.
    void writtenText() {
        ImageBytes image{};
        // Sets the low byte of the count; the high byte is already zero from the initialisation,
        // so the table shows 5 rows.
        image[kAddressCountOffset] = 5;
        // Writes raw image bytes, so lineCode is one less than the number in the CSV: 6 is written
        // as 7, 255 as 256 and 0 as 1. The name must be in the image's one-byte encoding and fit
        // in kNameSize, as nothing here cuts it; the zeroed image supplies the padding.
        const auto setRow = [&](int row, std::uint8_t type, std::uint8_t address, int lineCode,
                                const QByteArray& name) {
            At(image, TypeCodeOffset(row)) = type;
            At(image, AddressOffset(row)) = address;
            At(image, LineCodeOffset(row)) = static_cast<std::uint8_t>(lineCode);
            std::copy(name.begin(), name.end(), image.begin() + NameOffset(row));
        };
        setRow(1, 0, 5, 6, "A;B");
        // Type 2 has no line, so the stored line code 40 must not show up: the expected record has
        // an empty fourth field. The quotes in the name force the field to be quoted and are
        // doubled inside it.
        setRow(2, 2, 6, 40, "\xCF\xF3\xEB\xFC\xF2 \"1\""); // Пульт "1"
        setRow(3, 9, 255, 255, " ");
        setRow(4, 1, 0, 255, "x,y");
        // A name with a comma is quoted although the separator written is ";". A name that is a
        // single space, in row 3, is written bare.
        setRow(5, 0, 1, 0, "a\r\nb\nc");

        const QByteArray expected = kBom + kHeader +
                                    Utf8(QStringLiteral("1;Блок связи;5;7;\"A;B\"\r\n"
                                                        "2;Цифр. АУ;6;;\"Пульт \"\"1\"\"\"\r\n"
                                                        "3;Код 9;255;; \r\n"
                                                        "4;Блок усиления;0;256;\"x,y\"\r\n"
                                                        "5;Блок связи;1;1;\"a\r\nb\nc\"\r\n"));
        QCOMPARE(CsvFromImage(image), expected);
        // It reads back as what was written, but for the name with line breaks, which a name may
        // not hold: the table is refused at that row.
        const CsvTable refused = Parse(expected);
        QCOMPARE(refused.fault, (CsvFault{CsvFaultKind::NameCharacter, 6,
                                          QStringLiteral("a\r\nb\nc"), QStringLiteral("\r")}));
        // Cuts the text just before row 5. The last "5;" in it is that row's button number,
        // because the 256 in row 4 ends in "6;".
        const CsvTable table = Parse(expected.first(expected.lastIndexOf("5;")));
        QVERIFY(table.Ok());
        QCOMPARE(table.rows, (std::vector<CsvRow>{
                                 Row(0, 5, 7, QStringLiteral("A;B")),
                                 Row(2, 6, 0, QStringLiteral("Пульт \"1\"")),
                                 Row(9, 255, 0, QStringLiteral(" ")),
                                 Row(1, 0, 256, QStringLiteral("x,y")),
                             }));
    }

    // After a reset the type cells show "--"; such a file loads back with the same texts.
    void resetTableWritesAndReadsUnsetType() {
        ConfigDocument table;
        RowTypeStore rowTypes{};
        ImageBytes encoded{};
        EncodeImage(encoded, rowTypes, table);
        // The writer gets the document as well as the image. The image keeps only a type code, and
        // both "--" and "Блок связи" have code 0, so the unset state has to come from the
        // document.
        const QByteArray csv = WriteCsvTable(table, encoded);
        QCOMPARE(csv, kBom + kHeader + Utf8(QStringLiteral("1;--;1;1; \r\n")));

        const CsvTable parsed = Parse(csv);
        QVERIFY(parsed.Ok());
        QCOMPARE(parsed.rows, std::vector<CsvRow>{Row(0, 1, 1, QStringLiteral(" "), true)});
        ConfigDocument loaded;
        // The row starts out with another type in both the cell and the store. Without this the
        // checks below would pass even if applying the rows changed nothing.
        loaded.Cells().SetText(kTypeColumn, 1, QStringLiteral("Цифр. АУ"));
        RowTypeStore loadedTypes{};
        loadedTypes[1] = 2;
        ApplyCsvTable(parsed.rows, loadedTypes, loaded);
        QCOMPARE(loaded.Cells().Text(kTypeColumn, 1), QStringLiteral("--"));
        QCOMPARE(loadedTypes[1], std::uint8_t(0));
    }

    // Files as spreadsheets and people write them.
    void acceptedVariants_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::vector<CsvRow>>("rows");
        // Rows shared by the variants below that differ in form alone, so a variant using them
        // must give the same two rows. The empty line field of type 2 becomes 0.
        const std::vector<CsvRow> two = {Row(0, 5, 7, QStringLiteral("Один")),
                                         Row(2, 31, 0, QStringLiteral("Два"))};
        QTest::newRow("as written") << kBom + kHeader +
                                           Utf8(QStringLiteral("1;Блок связи;5;7;Один\r\n"
                                                               "2;Цифр. АУ;31;;Два\r\n"))
                                    << two;
        // Without a header the first record is taken as a row, and a last record that ends with
        // the file counts like the others.
        QTest::newRow("no mark, no header, LF, no last break")
            << Utf8(QStringLiteral("1;Блок связи;5;7;Один\n2;Цифр. АУ;31;;Два")) << two;
        QTest::newRow("comma separator with header")
            << Utf8(QStringLiteral("Кнопка,Тип,Адрес,Линия,Имя\r\n1,Блок связи,5,7,Один\r\n"
                                   "2,Цифр. АУ,31,,Два\r\n"))
            << two;
        QTest::newRow("comma separator, no header")
            << Utf8(QStringLiteral("1,Блок связи,5,7,Один\r\n2,Цифр. АУ,31,,Два\r\n")) << two;
        // The separator is settled for the file as a whole: once this text is read with commas,
        // the ";" is an ordinary character of the name.
        QTest::newRow("comma file, semicolon in a name")
            << Utf8(QStringLiteral("1,Блок связи,5,7,a;b\r\n"))
            << std::vector<CsvRow>{Row(0, 5, 7, QStringLiteral("a;b"))};
        // The header is recognised whatever its case and with spaces around a title. A record
        // whose fields are all empty is skipped and takes no button number, so row 2 may follow
        // such records.
        QTest::newRow("blank lines and empty spreadsheet rows skipped")
            << Utf8(QStringLiteral("\r\nкнопка; ТИП ;Адрес;Линия;имя\r\n;;;;\r\n1;Блок связи;5;7;"
                                   "Один\r\n\r\n2;Цифр. АУ;31;;Два\r\n;;;;\r\n;;;;\r\n"))
            << two;
        // Extra fields are tolerated while they are empty. A sixth field with text in it is a
        // FieldCount fault, as the faulty lines below show.
        QTest::newRow("empty columns after the last")
            << Utf8(QStringLiteral("1;Блок связи;5;7;Один;;\r\n2;Цифр. АУ;31;;Два;\r\n")) << two;
        // The most a record may have: 16 fields, 512 bytes.
        QTest::newRow("sixteen fields, 512 bytes")
            << Utf8(QStringLiteral("1;Блок связи;") + QString(467, u' ') +
                    QStringLiteral("5;7;Один") + QString(11, u';') +
                    QStringLiteral("\r\n2;Цифр. АУ;31;;Два\r\n"))
            << two;
        QTest::newRow("spaces around numbers and types, cases, hex, a line for type 2")
            << Utf8(QStringLiteral(" 1 ; блок СВЯЗИ ; 5 ;$7; Один \r\n2;ЦИФР. ау;0x1F; 9 ;Два\r\n"))
            << std::vector<CsvRow>{Row(0, 5, 7, QStringLiteral(" Один ")),
                                   Row(2, 31, 0, QStringLiteral("Два"))};
        // "Код 0" and "Код 1" are other spellings of the two types that have a line, so they need
        // one here too. The space before the number may be missing and leading zeros are allowed:
        // "код007" is 7.
        QTest::newRow("codes without a name")
            << Utf8(QStringLiteral("1;Код 0;1;1;\r\n2;Код 1;2;2;\r\n3;Код 255;3;;\r\n4;код007;4;;"))
            << std::vector<CsvRow>{Row(0, 1, 1, {}), Row(1, 2, 2, {}), Row(255, 3, 0, {}),
                                   Row(7, 4, 0, {})};
        // Addresses run from 0 to 255 and lines from 1 to 256. The name limit counts characters,
        // not UTF-8 bytes: the second name is 8 characters but 18 bytes, and passes.
        QTest::newRow("ranges at their ends")
            << Utf8(QStringLiteral("1;Блок усиления;0;1;ABCDEFGHIJ\r\n2;Блок связи;255;256;"
                                   "Ёё№€ЎїҐ\u00A0\r\n"))
            << std::vector<CsvRow>{Row(1, 0, 1, QStringLiteral("ABCDEFGHIJ")),
                                   Row(0, 255, 256, QStringLiteral("Ёё№€ЎїҐ\u00A0"))};
        // Quotes have a meaning only when they open a field. In the second row the quote comes
        // after "a", so it stays in the name as it is.
        QTest::newRow("quoted fields everywhere, a quote inside an unquoted name")
            << Utf8(QStringLiteral("\"1\";\"Блок связи\";\"5\";\"7\";\"\"\r\n2;Цифр. АУ;31;;"
                                   "a\"b\r\n"))
            << std::vector<CsvRow>{Row(0, 5, 7, {}), Row(2, 31, 0, QStringLiteral("a\"b"))};
    }
    void acceptedVariants() {
        QFETCH(QByteArray, text);
        QFETCH(std::vector<CsvRow>, rows);
        const CsvTable table = Parse(text);
        QVERIFY2(table.Ok(), qPrintable(CsvFaultText(table.fault)));
        QCOMPARE(table.rows, rows);
    }

    // A table from a spreadsheet in any encoding it saves: UTF-8 with or without the mark,
    // Windows-1251 without one (Russian Windows' default), UTF-16 of either order with its mark.
    // The same rows come out of each.
    void encodings_data() {
        QTest::addColumn<QByteArray>("text");
        const QString table = QStringLiteral("Кнопка;Тип;Адрес;Линия;Имя\r\n1;Блок связи;5;7;"
                                             "Пост №1\r\n2;Цифр. АУ;31;;Ёлка «ё»\r\n");
        // Splits the characters into bytes by hand, so the result doesn't depend on the byte order
        // of the machine running the test. The mark at the front must match the order chosen, as
        // the parser has nothing else here to tell the two apart.
        const auto utf16 = [&](bool little) {
            QByteArray bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
            for (const QChar c : table) {
                const char high = static_cast<char>(c.unicode() >> 8);
                const char low = static_cast<char>(c.unicode() & 0xFF);
                bytes += little ? low : high;
                bytes += little ? high : low;
            }
            return bytes;
        };
        QTest::newRow("UTF-8 with its mark") << kBom + Utf8(table);
        QTest::newRow("UTF-8") << Utf8(table);
        QTest::newRow("Windows-1251") << ToAnsi(table);
        // Dropping the CR LF leaves a byte above 0x7F as the last of the file. It must be read as
        // a Windows-1251 character, not as the start of a cut UTF-8 one.
        QTest::newRow("Windows-1251, no line break at the end") << ToAnsi(table.chopped(2));
        QTest::newRow("UTF-16 little-endian") << utf16(true);
        QTest::newRow("UTF-16 big-endian") << utf16(false);
    }
    void encodings() {
        QFETCH(QByteArray, text);
        const CsvTable table = Parse(text);
        QVERIFY2(table.Ok(), qPrintable(CsvFaultText(table.fault)));
        QCOMPARE(table.rows, (std::vector<CsvRow>{Row(0, 5, 7, QStringLiteral("Пост №1")),
                                                  Row(2, 31, 0, QStringLiteral("Ёлка «ё»"))}));
    }

    // Every byte a Windows-1251 name may hold, in names of a table without a mark: each comes
    // back as its character (the quote, ";" and "," in a quoted field).
    void everyWindows1251NameByte() {
        QByteArray all;
        // Starts at 0x20, past the control codes, which a table refuses in names.
        for (int byte = 0x20; byte <= 0xFF; ++byte)
            if (IsNameByte(static_cast<std::uint8_t>(byte)))
                all += static_cast<char>(byte);
        QByteArray text = ToAnsi(u"Кнопка;Тип;Адрес;Линия;Имя\r\n");
        std::vector<CsvRow> expected;
        // Cuts the bytes into names of kNameLimit; the last may be shorter. The button number
        // grows with the name, since the parser insists on numbers in order from 1.
        for (qsizetype at = 0, row = 1; at < all.size(); at += kNameLimit, ++row) {
            const QByteArray name = all.mid(at, kNameLimit);
            QByteArray quoted = name;
            // Doubling comes after the cut. Done before it, a pair of quotes could be split
            // between two rows, and the doubled bytes would count towards the name's length.
            quoted.replace('"', "\"\"");
            text += QByteArray::number(row) + ToAnsi(u";Код 9;1;;\"") + quoted + "\"\r\n";
            // The expected name is made from the bytes before doubling, as the parser should give
            // back one quote for each pair.
            expected.push_back(Row(9, 1, 0, FromAnsi(name)));
        }
        const CsvTable table = Parse(text);
        QVERIFY2(table.Ok(), qPrintable(CsvFaultText(table.fault)));
        QCOMPARE(table.rows, expected);
    }

    // A character cut in the middle, or not valid, refuses the table at its line: UTF-8 with its
    // mark is never taken for Windows-1251, a text that is UTF-8 but for one place is not
    // either, and UTF-16 after its mark must be whole pairs of bytes and of surrogates.
    void cutCharacters_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<CsvFaultKind>("kind");
        QTest::addColumn<int>("line");
        const QByteArray good = Utf8(QStringLiteral("1;Блок связи;5;7;Один\r\n"));
        // Takes a QString rather than UTF-8 because a QString can hold half a surrogate pair,
        // which the last cases need. The low byte goes first, to match the mark.
        const auto le = [](const QString& text) {
            QByteArray bytes("\xFF\xFE");
            for (const QChar c : text) {
                bytes += static_cast<char>(c.unicode() & 0xFF);
                bytes += static_cast<char>(c.unicode() >> 8);
            }
            return bytes;
        };
        QTest::newRow("UTF-8 cut at the end of the file")
            << kHeader + good + Utf8(QStringLiteral("2;Цифр. АУ;31;;Пос")) + "\xD1"
            << CsvFaultKind::NotUtf8 << 3;
        // Here the first byte of a pair is followed by ";", which can't be its second. The
        // separator must not be swallowed as part of the character.
        QTest::newRow("UTF-8 cut before a separator")
            << kHeader + good + Utf8(QStringLiteral("2;Цифр. АУ;31;;Пос")) + "\xD1;\r\n"
            << CsvFaultKind::NotUtf8 << 3;
        QTest::newRow("UTF-8, a three-byte character cut after two")
            << kHeader + good + Utf8(QStringLiteral("2;Цифр. АУ;31;;a")) + "\xE2\x84\r\n"
            << CsvFaultKind::NotUtf8 << 3;
        QTest::newRow("UTF-8 with its mark, a Windows-1251 name")
            << kBom + Utf8(QStringLiteral("1;Цифр. АУ;31;;")) + ToAnsi(u"Пост") + "\r\n"
            << CsvFaultKind::NotUtf8 << 1;
        // These three bytes would encode a surrogate, a value UTF-8 does not allow although the
        // bit pattern looks like a normal three-byte character.
        QTest::newRow("UTF-8 with a surrogate's bytes")
            << kHeader + good + Utf8(QStringLiteral("2;Цифр. АУ;31;;a")) + "\xED\xA0\x80\r\n"
            << CsvFaultKind::NotUtf8 << 3;
        QTest::newRow("UTF-16, an odd byte at the end")
            << le(QStringLiteral("1;Блок связи;5;7;Один\r\n2;Цифр. АУ;31;;Два")) + "\x41"
            << CsvFaultKind::NotUtf16 << 2;
        QTest::newRow("UTF-16, a high surrogate at the end")
            << le(QStringLiteral("1;Блок связи;5;7;Один\r\n\r\n3;Цифр. АУ;31;;A") + QChar(0xD83D))
            << CsvFaultKind::NotUtf16 << 3;
        QTest::newRow("UTF-16, a high surrogate before a letter")
            << le(QStringLiteral("1;Блок связи;5;7;A") + QChar(0xD83D) + QStringLiteral("B\r\n"))
            << CsvFaultKind::NotUtf16 << 1;
        QTest::newRow("UTF-16, a low surrogate alone")
            << le(QStringLiteral("1;Блок связи;5;7;Один\r\n2;Цифр. АУ;31;;") + QChar(0xDE00))
            << CsvFaultKind::NotUtf16 << 2;
    }
    void cutCharacters() {
        QFETCH(QByteArray, text);
        QFETCH(CsvFaultKind, kind);
        QFETCH(int, line);
        const CsvTable table = Parse(text);
        QCOMPARE(table.fault.kind, kind);
        QCOMPARE(table.fault.line, line);
        // The first row was good in several of these cases; a fault still means that no rows are
        // handed out.
        QVERIFY(table.rows.empty());
        QVERIFY2(CsvFaultText(table.fault).contains(QStringLiteral("символ обрезан или искажён")),
                 qPrintable(CsvFaultText(table.fault)));
    }

    // A whole character beyond 16 bits in UTF-16 is read as one, and refused as a name's
    // character (not as a cut one).
    void utf16PairIsOneCharacter() {
        QByteArray bytes("\xFE\xFF");
        // The loop goes over 16-bit units, so the last character of the name is written as two of
        // them, high surrogate first. The fault must then carry both units in its value.
        for (const QChar c : QStringLiteral("1;Блок связи;5;7;A\U0001F600\r\n")) {
            bytes += static_cast<char>(c.unicode() >> 8);
            bytes += static_cast<char>(c.unicode() & 0xFF);
        }
        const CsvTable table = Parse(bytes);
        QCOMPARE(table.fault.kind, CsvFaultKind::NameCharacter);
        QCOMPARE(table.fault.value, QStringLiteral("A\U0001F600"));
    }

    // The first faulty line is reported with its number and the faulty field; no rows are given.
    void faultyLines_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<CsvFaultKind>("kind");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("value");
        const QByteArray good = Utf8(QStringLiteral("1;Блок связи;5;7;Один\r\n"));
        const auto second = [&](const QString& row) { return kHeader + good + Utf8(row); };

        QTest::newRow("empty file") << QByteArray() << CsvFaultKind::NoRows << 0 << QString();
        QTest::newRow("header only") << kBom + kHeader << CsvFaultKind::NoRows << 0 << QString();
        // For this kind the value is the number of fields found, not the text of a field.
        QTest::newRow("four fields") << second(QStringLiteral("2;Цифр. АУ;31;Два\r\n"))
                                     << CsvFaultKind::FieldCount << 3 << "4";
        QTest::newRow("six fields") << second(QStringLiteral("2;Цифр. АУ;31;;Два;x\r\n"))
                                    << CsvFaultKind::FieldCount << 3 << "6";
        QTest::newRow("button out of order") << second(QStringLiteral("3;Цифр. АУ;31;;Два\r\n"))
                                             << CsvFaultKind::ButtonNumber << 3 << "3";
        QTest::newRow("button missing") << second(QStringLiteral(";Цифр. АУ;31;;Два\r\n"))
                                        << CsvFaultKind::ButtonNumber << 3 << "";
        QTest::newRow("unknown type")
            << second(QStringLiteral("2;Блок;31;;Два\r\n")) << CsvFaultKind::Type << 3 << "Блок";
        QTest::newRow("empty type")
            << second(QStringLiteral("2;;31;;Два\r\n")) << CsvFaultKind::Type << 3 << "";
        QTest::newRow("code above 255") << second(QStringLiteral("2;Код 256;31;;Два\r\n"))
                                        << CsvFaultKind::Type << 3 << "Код 256";
        QTest::newRow("address 256") << second(QStringLiteral("2;Цифр. АУ;256;;Два\r\n"))
                                     << CsvFaultKind::Address << 3 << "256";
        QTest::newRow("address -1") << second(QStringLiteral("2;Цифр. АУ;-1;;Два\r\n"))
                                    << CsvFaultKind::Address << 3 << "-1";
        // A number must take up the whole field: "5a" is neither cut to 5 nor read as hexadecimal
        // without a prefix.
        QTest::newRow("address not a number") << second(QStringLiteral("2;Цифр. АУ;5a;;Два\r\n"))
                                              << CsvFaultKind::Address << 3 << "5a";
        QTest::newRow("address empty")
            << second(QStringLiteral("2;Цифр. АУ;;;Два\r\n")) << CsvFaultKind::Address << 3 << "";
        QTest::newRow("line 0") << second(QStringLiteral("2;Блок связи;31;0;Два\r\n"))
                                << CsvFaultKind::Line << 3 << "0";
        QTest::newRow("line 257") << second(QStringLiteral("2;Блок усиления;31;257;Два\r\n"))
                                  << CsvFaultKind::Line << 3 << "257";
        QTest::newRow("line missing for type 1")
            << second(QStringLiteral("2;Блок усиления;31;;Два\r\n")) << CsvFaultKind::Line << 3
            << "";
        // An unset type needs a line just as code 0 does. An empty line is fine only for types
        // that have none.
        QTest::newRow("line missing for --")
            << second(QStringLiteral("2;--;31;;Два\r\n")) << CsvFaultKind::Line << 3 << "";
        QTest::newRow("name of 11 characters")
            << second(QStringLiteral("2;Цифр. АУ;31;;Одиннадцать\r\n")) << CsvFaultKind::NameLength
            << 3 << "Одиннадцать";
        // The trailing space counts, so ten letters and a space are 11 characters. Trimming names
        // here would hide the fault and lose a space the operator typed.
        QTest::newRow("name of 10 and a space")
            << second(QStringLiteral("2;Цифр. АУ;31;;ABCDEFGHIJ \r\n")) << CsvFaultKind::NameLength
            << 3 << "ABCDEFGHIJ ";
        QTest::newRow("name outside Windows-1251")
            << second(QStringLiteral("2;Цифр. АУ;31;;Пульт☺\r\n")) << CsvFaultKind::NameCharacter
            << 3 << "Пульт☺";
        QTest::newRow("name with a character beyond 16 bits")
            << second(QStringLiteral("2;Цифр. АУ;31;;A\U0001F600\r\n"))
            << CsvFaultKind::NameCharacter << 3 << QStringLiteral("A\U0001F600");
        // The zero is added as a separate char because a literal with a zero in it would end
        // there. The parser has to carry it through to the reported value.
        QTest::newRow("name with NUL")
            << second(QStringLiteral("2;Цифр. АУ;31;;A")) + '\0' + "B\r\n"
            << CsvFaultKind::NameCharacter << 3 << QStringLiteral("A") + QChar(0) + "B";
        // The text before this row is UTF-8 with non-ASCII letters, so the stray bytes are a fault
        // and not a sign of another encoding.
        QTest::newRow("not UTF-8") << second(QString()) + "2;\xD6\xE8\xF4\xF0;31;;A\r\n"
                                   << CsvFaultKind::NotUtf8 << 3 << "";
        // UTF-8 requires the shortest form of a character, and these two bytes spell one that fits
        // in a single byte.
        QTest::newRow("overlong UTF-8") << second(QString()) + "2;Код 9;31;;\xC0\xAF\r\n"
                                        << CsvFaultKind::NotUtf8 << 3 << "";
        QTest::newRow("text after a closing quote")
            << second(QStringLiteral("2;Цифр. АУ;31;;\"Два\"x\r\n")) << CsvFaultKind::TextAfterQuote
            << 3 << "";
        // The open quote swallows the rest of the file, row 3 included. The line reported is the
        // one where the record began, not where the file ended.
        QTest::newRow("quote never closed, counted from its line")
            << second(QStringLiteral("2;Цифр. АУ;31;;\"Два\r\n3;Цифр. АУ;1;;Три\r\n"))
            << CsvFaultKind::UnclosedQuote << 3 << "";
        QTest::newRow("line numbers count blank lines")
            << kHeader + Utf8(QStringLiteral("\r\n1;Блок связи;5;7;a\r\n\r\n2;Код;1;1;x\r\n"))
            << CsvFaultKind::Type << 5 << "Код";
        QTest::newRow("line break inside a quoted name")
            << kHeader + Utf8(QStringLiteral("\r\n1;Блок связи;5;7;\"a\r\nb\"\r\n2;Код;1;1;x\r\n"))
            << CsvFaultKind::NameCharacter << 3 << "a\r\nb";
        QTest::newRow("name with a tab") << second(QStringLiteral("2;Цифр. АУ;31;;a\tb\r\n"))
                                         << CsvFaultKind::NameCharacter << 3 << "a\tb";
        QTest::newRow("name with control bytes")
            << second(QStringLiteral("2;Цифр. АУ;31;;\x01\x02\x1B\r\n"))
            << CsvFaultKind::NameCharacter << 3 << "\x01\x02\x1B";
        QTest::newRow("name with the code page's empty byte")
            << second(QStringLiteral("2;Цифр. АУ;31;;a\u0098\r\n")) << CsvFaultKind::NameCharacter
            << 3 << "a\u0098";
        QTest::newRow("first fault wins")
            << second(QStringLiteral("2;Цифр. АУ;300;;Два\r\n3;X;1;1;x\r\n"))
            << CsvFaultKind::Address << 3 << "300";
        // A record no table holds is refused where it shows, before the rest of it is read.
        QTest::newRow("a line of 16 MB of separators")
            << second(QString()) + QByteArray(16 * 1024 * 1024 - 200, ';')
            << CsvFaultKind::TooManyFields << 3 << "";
        // Five fields and twelve more separators make 17. Empty extra fields are tolerated up to
        // 16 in a record, so this one is refused although the extras are empty.
        QTest::newRow("seventeen fields")
            << second(QStringLiteral("2;Цифр. АУ;31;;Два;;;;;;;;;;;;\r\n"))
            << CsvFaultKind::TooManyFields << 3 << "";
        // The row takes 27 bytes in UTF-8, with two for each Russian letter, and 486 spaces bring
        // it to 513. The line break is not counted. The limit is checked before the fields, so
        // this is not a NameLength fault.
        QTest::newRow("a line of 513 bytes") << second(QStringLiteral("2;Цифр. АУ;31;;Два") +
                                                       QString(486, u' ') + QStringLiteral("\r\n"))
                                             << CsvFaultKind::LineTooLong << 3 << "";
        // The limit applies to a record, not to a line of the file: none of these lines is long,
        // but the quoted name joins them into one record, reported at its first line.
        QTest::newRow("a quoted name over 512 bytes and lines")
            << second(QStringLiteral("2;Цифр. АУ;31;;\"") + QString(600, u'\n') +
                      QStringLiteral("\"\r\n"))
            << CsvFaultKind::LineTooLong << 3 << "";
        QTest::newRow("blank lines are not one record")
            << second(QString()) + QByteArray(100000, '\n') + Utf8(QStringLiteral("2;X;1;1;x\r\n"))
            << CsvFaultKind::Type << 100003 << "X";
        QByteArray rows = kHeader;
        for (int row = 1; row <= 513; ++row)
            rows += QByteArray::number(row) + ";Цифр. АУ;1;;\r\n";
        QTest::newRow("513 rows") << rows << CsvFaultKind::TooManyRows << 514 << "";
    }
    void faultyLines() {
        QFETCH(QByteArray, text);
        QFETCH(CsvFaultKind, kind);
        QFETCH(int, line);
        QFETCH(QString, value);
        const CsvTable table = Parse(text);
        QCOMPARE(table.fault.kind, kind);
        QCOMPARE(table.fault.line, line);
        QCOMPARE(table.fault.value, value);
        QVERIFY(table.rows.empty());
        // The operator's text names the line and the field.
        const QString message = CsvFaultText(table.fault);
        QVERIFY(!message.isEmpty());
        if (line > 0)
            QVERIFY2(message.contains(QStringLiteral("строке %1 ").arg(line)), qPrintable(message));
        // A field's control codes are shown escaped: the text stays one line whatever it holds.
        if (!value.isEmpty() && kind != CsvFaultKind::FieldCount)
            QVERIFY2(message.contains(u'«' + Printable(value) + u'»'), qPrintable(message));
        for (const QChar c : message)
            QVERIFY2(c.category() != QChar::Other_Control, qPrintable(message));
    }

    // The whole texts of a few faults, as the error box and the command line show them.
    void faultTexts() {
        // The members are given in the order kind, line, value, detail. The detail is used by the
        // kinds that need a second piece of text, such as the character refused in a name.
        QCOMPARE(CsvFaultText(CsvFault{CsvFaultKind::Address, 12, "300", {}}),
                 QStringLiteral("Ошибка в строке 12 файла CSV: адрес «300» должен быть целым "
                                "числом от 0 до 255"));
        QCOMPARE(CsvFaultText(CsvFault{CsvFaultKind::NameCharacter, 3, "Пульт☺", "☺"}),
                 QStringLiteral("Ошибка в строке 3 файла CSV: в имени «Пульт☺» есть символ «☺», "
                                "которого нет в кодировке Windows-1251"));
        // A control code has no visible form, so it is named by its number, while the name around
        // it shows it escaped. A printable character outside the code page, as above, is shown
        // itself.
        QCOMPARE(CsvFaultText(CsvFault{CsvFaultKind::NameCharacter, 3, "a\tb", "\t"}),
                 QStringLiteral("Ошибка в строке 3 файла CSV: в имени «a\\x09b» есть символ "
                                "U+0009 (управляющий)"));
        // The line break in the value comes out as \x0d\x0a, so the text after it can't appear as
        // a separate line of output.
        QCOMPARE(CsvFaultText(CsvFault{CsvFaultKind::Type, 2, "x\r\n01:31:00 Записано", {}}),
                 QStringLiteral("Ошибка в строке 2 файла CSV: неизвестный тип "
                                "«x\\x0d\\x0a01:31:00 Записано»; допустимы «Блок связи», «Блок "
                                "усиления», «Цифр. АУ», «--» и «Код N» (N от 0 до 255)"));
        // For this kind the detail is the number that was expected in the row.
        QCOMPARE(CsvFaultText(CsvFault{CsvFaultKind::ButtonNumber, 4, "7", "3"}),
                 QStringLiteral("Ошибка в строке 4 файла CSV: номер кнопки «7», а по порядку "
                                "должен быть 3"));
        QCOMPARE(CsvFaultText(CsvFault{CsvFaultKind::FieldCount, 2, "4", {}}),
                 QStringLiteral("Ошибка в строке 2 файла CSV: полей 4, а нужно 5: "
                                "Кнопка;Тип;Адрес;Линия;Имя"));
        QCOMPARE(CsvFaultText(CsvFault{CsvFaultKind::NoRows, 0, {}, {}}),
                 QStringLiteral("В файле CSV нет ни одной строки таблицы"));
    }

    // A file larger than any table is refused whole, before it is split into lines.
    void tooLargeFile() {
        QByteArray text = kHeader + "1;Код 9;1;;\r\n";
        // Pads the file to exactly kMaxCsvFileSize, which is still accepted; one more byte makes
        // it TooLarge. Blank lines serve as padding because they add neither rows nor a long
        // record.
        text += QByteArray(kMaxCsvFileSize - text.size(), '\n');
        QVERIFY(Parse(text).Ok());
        text += '\n';
        QCOMPARE(Parse(text).fault.kind, CsvFaultKind::TooLarge);
    }

    // Loading sets the count and the shown rows; the boxes, the button count and the rows beyond
    // stay.
    void applyFillsShownRowsOnly() {
        ConfigDocument table;
        RowTypeStore rowTypes{};
        // Gives the store a value other than the default, so that row 4 can show below that its
        // entry was left alone.
        rowTypes.fill(1);
        table.SetThisConsoleSecondChecked(true);
        table.SetButtonCountText(QStringLiteral("12"));
        // The count goes down from 40 to 3, so the test covers shrinking the table as well as
        // filling it.
        table.SetAddressCountValue(40);
        // Row 3 is among the rows loaded, so this 77 must be replaced by the address from the CSV.
        table.Cells().SetText(kAddressColumn, 3, QStringLiteral("77"));

        ApplyCsvTable({Row(2, 200, 0, QStringLiteral("Два")), Row(9, 0, 0, QStringLiteral("x")),
                       Row(0, 1, 256, QString())},
                      rowTypes, table);
        QCOMPARE(table.AddressCountValue(), 3);
        // Rows are numbered from 1, so three shown rows give a row count of 4, with row 0
        // included.
        QCOMPARE(table.Cells().rowCount(), 4);
        const auto texts = [&](int row) {
            QStringList list;
            for (int col = kTypeColumn; col <= kNameColumn; ++col)
                list << table.Cells().Text(col, row);
            return list;
        };
        QCOMPARE(texts(1), QStringList({"Цифр. АУ", "200", "", "Два"}));
        QCOMPARE(texts(2), QStringList({"Код 9", "0", "", "x"}));
        QCOMPARE(texts(3), QStringList({"Блок связи", "1", "256", ""}));
        QCOMPARE(rowTypes[1], std::uint8_t(2));
        QCOMPARE(rowTypes[2], std::uint8_t(9));
        QCOMPARE(rowTypes[3], std::uint8_t(0));
        QCOMPARE(rowTypes[4], std::uint8_t(1));
        QCOMPARE(texts(4), QStringList({"--", "4", "1", " "}));
        QVERIFY(table.ThisConsoleSecondChecked());
        QVERIFY(!table.SecondConsolePresentChecked());
        QCOMPARE(table.ButtonCountText(), QStringLiteral("12"));
    }

    // A faulty table leaves the base image as it was.
    void faultLeavesImage() {
        const ImageBytes before = RandomImage(11, 30);
        // Row 1 of the text is good and row 2 is not. The image must not take over row 1 either:
        // an import is applied whole or not at all.
        ImageBytes image = before;
        const CsvFault fault =
            ImageFromCsv(Utf8(QStringLiteral("1;Блок связи;5;7;a\r\n2;Блок;1;1;b\r\n")), image);
        QCOMPARE(fault.kind, CsvFaultKind::Type);
        QCOMPARE(fault.line, 2);
        QVERIFY(image == before);
    }

    void csvNames_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("csv");
        QTest::newRow("csv") << "/tmp/a.csv" << true;
        QTest::newRow("upper case") << "A.CSV" << true;
        QTest::newRow("mixed case") << "пульт.Csv" << true;
        QTest::newRow("zmr") << "a.zmr" << false;
        // Only the last extension decides, and it has to belong to the file's own name: a folder
        // called "a.csv" doesn't make a file inside it a table.
        QTest::newRow("csv before zmr") << "a.csv.zmr" << false;
        QTest::newRow("no dot") << "acsv" << false;
        QTest::newRow("folder named csv") << "a.csv/b" << false;
    }
    void csvNames() {
        QFETCH(QString, path);
        QFETCH(bool, csv);
        QCOMPARE(IsCsvTablePath(path), csv);
    }

    // Files: written whole by a safe replace, read back; a wildcard name, a folder or a missing
    // file fail.
    void fileReadAndWrite() {
        ScopedWorkDir dir;
        const QByteArray text = CsvFromImage(RandomImage(5, 12));
        QVERIFY(WriteCsvTableFile(dir.File("t.csv"), text));
        Outcome<QByteArray> read = ReadCsvTableFile(dir.File("t.csv"));
        QVERIFY(read);
        QCOMPARE(read.Value(), text);
        // Replaced, not appended to.
        QVERIFY(WriteCsvTableFile(dir.File("t.csv"), "x"));
        // The new content is far shorter than the old, so leftovers of the first write would show.
        // "x" is no valid table: reading and writing files leaves the content unchecked.
        read = ReadCsvTableFile(dir.File("t.csv"));
        QVERIFY(read);
        QCOMPARE(read.Value(), QByteArray("x"));

        // Each failure says why and which file.
        const Outcome<> wildcard = WriteCsvTableFile(dir.File("*.csv"), text);
        QCOMPARE(wildcard.Fault(), (Failure{EINVAL, dir.File("*.csv")}));
        // On some systems "*" is allowed in a file name, so the refusal has to come before a file
        // of that name is created.
        QVERIFY(!QFile::exists(dir.File("*.csv")));
        // A missing folder is reported and not created.
        QCOMPARE(WriteCsvTableFile(dir.File("nowhere/t.csv"), text).Error(), ENOENT);
        const Outcome<QByteArray> missing = ReadCsvTableFile(dir.File("missing.csv"));
        QCOMPARE(missing.Fault(), (Failure{ENOENT, dir.File("missing.csv")}));
        // A folder may carry the .csv extension too; reading it must give EISDIR and not an empty
        // table.
        QVERIFY(QDir(dir.Path()).mkdir("folder.csv"));
        QCOMPARE(ReadCsvTableFile(dir.File("folder.csv")).Error(), EISDIR);
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The class with
// Q_OBJECT is defined in this .cpp, so the moc output has to be included after it, or its
// meta-object would be missing at link time.
QTEST_GUILESS_MAIN(CsvTableTest)
#include "test_csv_table.moc"
