/*
 * Gives tests a working directory of their own, log text checks, byte patterns, whole-file reads
 * and writes, and a table filled row by row. The helpers keep no state between calls, apart from
 * the answer CanReplaceOpenFiles finds once and the process-wide working directory that
 * ScopedWorkDir switches. WorkDirEntries lists whatever directory is current, so it shows the
 * temporary one only while a ScopedWorkDir lives.
 */
#include "tests/support/TestSupport.h"

#include "model/AddressTableModel.h"
#include "model/CellStore.h"
#include "platform/FileAccess.h"
#include "platform/SafeReplace.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <fcntl.h>

namespace zumir::test {

ScopedWorkDir::ScopedWorkDir() : previous_(QDir::currentPath()) {
    QDir::setCurrent(dir_.path());
}

ScopedWorkDir::~ScopedWorkDir() {
    // Runs before the members are destroyed, so the process has left the temporary directory by
    // the time dir_ removes it.
    QDir::setCurrent(previous_);
}

QStringList SplitLogLines(const QString& text) {
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    // Splitting an empty text gives one empty string, so it ends here as an empty list; blank
    // lines at the end go too, while those in between stay.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool IsTimedLine(const QString& line, const QString& message) {
    // The time text alone stands before the message: hours, minutes, seconds and, in some
    // locales, a day-half mark.
    static const QRegularExpression time(
        QStringLiteral("^\\d{1,2}:\\d{2}:\\d{2}( ?(AM|PM|am|pm))?$"));
    return line.endsWith(message) && line.size() > message.size() &&
           time.match(line.left(line.size() - message.size())).hasMatch();
}

ImageBytes Pattern(std::uint8_t seed) {
    ImageBytes image;
    // The sum is cut to a byte: seed 250 gives 250, then 263 - 256 = 7. The pattern repeats after
    // 256 bytes, so a shift by a multiple of 256 does not show.
    for (int i = 0; i < kImageSize; ++i)
        image[i] = static_cast<std::uint8_t>(seed + i * 13);
    return image;
}

QByteArray AsBytes(const ImageBytes& image) {
    return QByteArray(reinterpret_cast<const char*>(image.data()), kImageSize);
}

bool CanReplaceOpenFiles() {
    static const bool can = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("open.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("old") != 3)
            return false;
        file.close();
        // Held open across the replacement, which is the condition being tried; a failure in
        // preparing the file also counts as false.
        const UniqueFd reader = OpenFile(path, O_RDONLY);
        return reader.IsOpen() &&
               SafeReplace(path, [](const ByteSink& sink) { sink(QByteArrayView("new")); }) == 0;
    }();
    return can;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList WorkDirEntries() {
    return QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                     QDir::System);
}

void FillValidTable(ConfigDocument& window) {
    AddressTableModel& cells = window.Cells();
    for (int row = 1; row <= kRowCount; ++row) {
        // The remainder keeps the address within 0 to 255: row 255 gets 255, row 256 gets 0.
        cells.SetText(kAddressColumn, row, QString::number(row % 256));
        cells.SetText(kLineColumn, row, QStringLiteral("1"));
        cells.SetText(kNameColumn, row, QStringLiteral(" "));
    }
}

} // namespace zumir::test
