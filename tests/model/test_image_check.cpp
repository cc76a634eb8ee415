// What an image holds that decides how it may be sent: the faults that make it no configuration,
// the values the program never makes itself (named, never refused, when a console holds them),
// and which of them a console does not hold.
#include "model/ConfigImage.h"
#include "model/ImageCheck.h"
#include "model/NameCharacters.h"
#include "tools/zumir-console-sim/SampleImage.h"

#include <QTest>

#include <functional>

using namespace zumir;

namespace {

void SetCount(ImageBytes& image, int count) {
    image[kAddressCountOffset] = static_cast<std::uint8_t>(count & 0xFF);
    image[kAddressCountOffset + 1] = static_cast<std::uint8_t>(count >> 8);
}

void SetNameBytes(ImageBytes& image, int row, const QByteArray& bytes) {
    for (int i = 0; i < kNameSize; ++i)
        image[static_cast<std::size_t>(NameOffset(row)) + static_cast<std::size_t>(i)] =
            i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0;
}

QStringList Texts(const std::vector<UnusualValue>& values) {
    return UnusualValueLines(values);
}

using Change = std::function<void(ImageBytes&)>;

} // namespace

Q_DECLARE_METATYPE(Change)

class ImageCheckTest : public QObject {
    Q_OBJECT

private slots:
    // Only the control byte and the address count make an image no configuration at all.
    void imageFaults_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("fault"); // null: none
        QTest::newRow("the sample") << Change([](ImageBytes&) {}) << QString();
        QTest::newRow("unusual values are no fault") << Change([](ImageBytes& i) {
            i[TypeCodeOffset(1)] = 200;
            i[LineCodeOffset(3)] = 9;
            SetNameBytes(i, 2, "\t\x98\x7F");
        }) << QString();
        QTest::newRow("control byte 0x35")
            << Change([](ImageBytes& i) { i[kControlByteOffset] = 0x35; })
            << QStringLiteral("контрольный байт 0x35, а должен быть 0x34");
        QTest::newRow("count 0") << Change([](ImageBytes& i) { SetCount(i, 0); })
                                 << QStringLiteral("количество адресов 0 вне 1…512");
        QTest::newRow("count 513") << Change([](ImageBytes& i) { SetCount(i, 513); })
                                   << QStringLiteral("количество адресов 513 вне 1…512");
        QTest::newRow("count 65535") << Change([](ImageBytes& i) { SetCount(i, 65535); })
                                     << QStringLiteral("количество адресов 65535 вне 1…512");
        QTest::newRow("count 512") << Change([](ImageBytes& i) { SetCount(i, 512); }) << QString();
    }
    void imageFaults() {
        QFETCH(Change, change);
        QFETCH(QString, fault);
        ImageBytes image = sim::SampleImage();
        change(image);
        const std::optional<ImageFault> found = FindImageFault(image);
        QCOMPARE(found.has_value(), !fault.isNull());
        if (found)
            QCOMPARE(ImageFaultText(*found), fault);
    }

    void unusualValues_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("the sample") << Change([](ImageBytes&) {}) << QStringList();
        QTest::newRow("type code 3") << Change([](ImageBytes& i) { i[TypeCodeOffset(2)] = 3; })
                                     << QStringList{QStringLiteral("строка 2: код типа 3")};
        QTest::newRow("type code 255 in the last row") << Change([](ImageBytes& i) {
            SetCount(i, 512);
            i[TypeCodeOffset(512)] = 255;
        }) << QStringList{QStringLiteral("строка 512: код типа 255")};
        QTest::newRow("a line byte of «Цифр. АУ»")
            << Change([](ImageBytes& i) { i[LineCodeOffset(3)] = 77; })
            << QStringList{QStringLiteral("строка 3: у типа «Цифр. АУ» байт линии 77")};
        // What an unknown type keeps in its line byte is its own: only the code is named.
        QTest::newRow("a line byte of an unknown type") << Change([](ImageBytes& i) {
            i[TypeCodeOffset(4)] = 7;
            i[LineCodeOffset(4)] = 5;
        }) << QStringList{QStringLiteral("строка 4: код типа 7")};
        // Each byte value once a row, in the order they stand; after the first zero nothing counts.
        QTest::newRow("bytes of a name")
            << Change([](ImageBytes& i) {
                   SetNameBytes(i, 5, QByteArray("\tA\t\x98", 4) + QByteArray(1, '\0') + "\x01");
               })
            << QStringList{QStringLiteral("строка 5: в имени байт 0x09"),
                           QStringLiteral("строка 5: в имени байт 0x98")};
        QTest::newRow("a full name ending in 0x7F")
            << Change([](ImageBytes& i) { SetNameBytes(i, 1, "ABCDEFGHI\x7F"); })
            << QStringList{QStringLiteral("строка 1: в имени байт 0x7F")};
        // Rows beyond the count mean nothing to the console.
        QTest::newRow("rows beyond the count") << Change([](ImageBytes& i) {
            i[TypeCodeOffset(6)] = 9;
            i[LineCodeOffset(7)] = 1;
            SetNameBytes(i, 8, "\x1B");
        }) << QStringList();
        // A count outside 1…512 is named, and the rows the window would show are looked at.
        QTest::newRow("count 0") << Change([](ImageBytes& i) {
            SetCount(i, 0);
            i[TypeCodeOffset(1)] = 4;
            i[TypeCodeOffset(2)] = 4;
        })
                                 << QStringList{QStringLiteral("количество адресов 0 вне 1…512"),
                                                QStringLiteral("строка 1: код типа 4")};
        QTest::newRow("count 600")
            << Change([](ImageBytes& i) {
                   SetCount(i, 600);
                   i[TypeCodeOffset(512)] = 3;
               })
            << QStringList{QStringLiteral("количество адресов 600 вне 1…512"),
                           QStringLiteral("строка 512: код типа 3")};
    }
    void unusualValues() {
        QFETCH(Change, change);
        QFETCH(QStringList, named);
        ImageBytes image = sim::SampleImage();
        change(image);
        QCOMPARE(Texts(FindUnusualValues(image)), named);
    }

    // Every byte value as a type code and as a name byte: exactly those the program never makes.
    void everyByteValue() {
        ImageBytes image{};
        SetCount(image, 256);
        image[kControlByteOffset] = kControlByteValue;
        for (int row = 1; row <= 256; ++row) {
            image[TypeCodeOffset(row)] = static_cast<std::uint8_t>(row - 1);
            image[NameOffset(row)] = static_cast<std::uint8_t>(row - 1 == 0 ? 'A' : row - 1);
        }
        QStringList expected;
        for (int row = 1; row <= 256; ++row) {
            const int byte = row - 1;
            if (byte > 2)
                expected << QStringLiteral("строка %1: код типа %2").arg(row).arg(byte);
            if (byte != 0 && !IsNameByte(static_cast<std::uint8_t>(byte)))
                expected << QStringLiteral("строка %1: в имени байт 0x%2")
                                .arg(row)
                                .arg(QString::number(byte, 16).toUpper().rightJustified(2, u'0'));
        }
        QCOMPARE(Texts(FindUnusualValues(image)), expected);
        // 253 type codes; 0x01…0x1F, 0x7F and 0x98 of the names.
        QCOMPARE(expected.size(), 253 + 31 + 2);
    }

    // What a write asks about or refuses: the values the console does not hold in the same place.
    void valuesNotHeld_data() {
        QTest::addColumn<Change>("held"); // applied to the image the console holds
        QTest::addColumn<QStringList>("notHeld");
        const QStringList all = {QStringLiteral("строка 2: код типа 3"),
                                 QStringLiteral("строка 3: у типа «Цифр. АУ» байт линии 77"),
                                 QStringLiteral("строка 4: в имени байт 0x09")};
        QTest::newRow("the console holds none") << Change([](ImageBytes&) {}) << all;
        QTest::newRow("the console holds them all") << Change([](ImageBytes& i) {
            i[TypeCodeOffset(2)] = 3;
            i[LineCodeOffset(3)] = 77;
            SetNameBytes(i, 4, "X\t");
        }) << QStringList();
        QTest::newRow("the same values elsewhere") << Change([](ImageBytes& i) {
            i[TypeCodeOffset(1)] = 3;
            i[TypeCodeOffset(3)] = 2;
            i[LineCodeOffset(2)] = 77;
            SetNameBytes(i, 5, "\t");
        }) << all;
        QTest::newRow("another value in the same place") << Change([](ImageBytes& i) {
            i[TypeCodeOffset(2)] = 4;
            i[LineCodeOffset(3)] = 77;
            SetNameBytes(i, 4, "\x0A");
        }) << QStringList{all[0], all[2]};
    }
    void valuesNotHeld() {
        QFETCH(Change, held);
        QFETCH(QStringList, notHeld);
        ImageBytes image = sim::SampleImage();
        image[TypeCodeOffset(2)] = 3;
        image[LineCodeOffset(3)] = 77;
        SetNameBytes(image, 4, "\tY");
        ImageBytes console = sim::SampleImage();
        held(console);
        QCOMPARE(Texts(UnusualValuesNotHeld(image, console)), notHeld);
        // Without the console's configuration every one of them counts as not held.
        QCOMPARE(UnusualValuesNotHeld(image, std::nullopt).size(), std::size_t(3));
    }

    void linesAreLimited_data() {
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("last"); // null: no line that counts the rest
        QTest::newRow("12 of at most 10") << 12 << 10 << QStringLiteral("… и ещё 2");
        QTest::newRow("10 of at most 10") << 10 << 10 << QString();
        QTest::newRow("512 of at most 10") << 512 << 10 << QStringLiteral("… и ещё 502");
        QTest::newRow("512 without a limit") << 512 << 0 << QString();
    }
    void linesAreLimited() {
        QFETCH(int, values);
        QFETCH(int, limit);
        QFETCH(QString, last);
        ImageBytes image = sim::SampleImage();
        SetCount(image, 512);
        for (int row = 1; row <= values; ++row)
            image[TypeCodeOffset(row)] = 3;
        const QStringList lines = UnusualValueLines(FindUnusualValues(image), limit);
        const int named = limit > 0 ? std::min(values, limit) : values;
        QCOMPARE(lines.size(), named + (last.isNull() ? 0 : 1));
        QCOMPARE(lines.first(), QStringLiteral("строка 1: код типа 3"));
        QCOMPARE(lines.at(named - 1), QStringLiteral("строка %1: код типа 3").arg(named));
        if (!last.isNull())
            QCOMPARE(lines.last(), last);
    }
};

QTEST_GUILESS_MAIN(ImageCheckTest)
#include "test_image_check.moc"
