#pragma once
// Address tables as CSV text, for spreadsheets and records kept beside the settings files.
//
// Written: UTF-8 with a byte order mark, CR LF line ends, the header line
// "Кнопка;Тип;Адрес;Линия;Имя", then one line per shown row: the button number, the type as the
// table shows it, the address, the line (empty for a type without one), the name. A field holding
// a separator, a quote or a line break is quoted as RFC 4180 has it.
//
// Read: UTF-8 after its byte order mark; UTF-16 (little- or big-endian) after its mark; without
// a mark UTF-8, or Windows-1251 (what a spreadsheet on Russian Windows saves) when the bytes are
// not UTF-8 and show no more whole UTF-8 characters than faults. A character cut in the middle
// (of UTF-8, or of UTF-16 after its mark) refuses the file at its line, never dropped. "," may
// stand for ";" (spreadsheets write either), a header line is recognised and skipped, blank
// lines are skipped. Every row is checked before any of them is used; the first faulty line is
// reported with its number.
#include "files/SettingsFile.h"
#include "model/ConfigDocument.h"
#include "model/ConfigImage.h"
#include "model/RowTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace zumir {

// One checked row of a CSV table.
struct CsvRow {
    std::uint8_t type = 0;
    // "--": the type of a table after its reset, which encodes as code 0 (the code at start).
    bool typeUnset = false;
    std::uint8_t address = 0;
    // 1..256 for a type with a line (HasLine), 0 for the others.
    int line = 0;
    // At most 10 characters, each one a name may hold (FirstUnstorableNameCharacter).
    QString name;

    bool operator==(const CsvRow&) const = default;
};

enum class CsvFaultKind {
    None,
    TooLarge,       // the file is larger than any table could be
    NoRows,         // not one row (only a header, or nothing)
    NotUtf8,        // the line's bytes are no UTF-8 text (a character cut or not valid)
    NotUtf16,       // after a UTF-16 mark, a character cut in the middle (the file's fault)
    UnclosedQuote,  // a quoted field runs to the end of the file
    TextAfterQuote, // a quoted field's closing quote is followed by more than a separator
    FieldCount,     // not the five fields
    TooManyFields,  // more fields than kMaxCsvFields: refused before the rest is read
    LineTooLong,    // more bytes than kMaxCsvLineBytes: refused before the rest is read
    TooManyRows,    // a row beyond the 512th
    ButtonNumber,   // the button number is not the row's number
    Type,           // no type name, "--" or "Код N" with N 0..255
    Address,        // no integer 0..255
    Line,           // no integer 1..256, for a type with a line
    NameCharacter,  // a character Windows-1251 lacks, or a control character
    NameLength,     // more than 10 characters
};

struct CsvFault {
    CsvFaultKind kind = CsvFaultKind::None;
    // The line of the file (from 1) where the faulty row starts; 0 for a fault of the whole file.
    int line = 0;
    // The faulty field as the file holds it (for FieldCount, the number of fields).
    QString value;
    // NameCharacter: the character; ButtonNumber: the number expected.
    QString detail;

    bool operator==(const CsvFault&) const = default;
};

// The result of reading a CSV table: every row when the whole file is sound, else the first fault
// and no rows.
struct CsvTable {
    std::vector<CsvRow> rows;
    CsvFault fault;

    bool Ok() const { return fault.kind == CsvFaultKind::None; }
};

// A larger file is refused before it is read as a table (512 rows need a few kilobytes; blank
// lines from a spreadsheet are allowed for).
constexpr qsizetype kMaxCsvFileMegabytes = 16;
constexpr qsizetype kMaxCsvFileSize = kMaxCsvFileMegabytes * 1024 * 1024;

// A record (a line, or more where a quoted field holds breaks; counted in the bytes of its UTF-8
// form, whatever the file's encoding) of a table is well under these
// (five short fields, and the empty columns a spreadsheet may add after them); a longer one is no
// table's, and is refused as soon as it is seen, so that no file holds the window for long.
constexpr qsizetype kMaxCsvLineBytes = 512;
constexpr int kMaxCsvFields = 16;

// A name ending in ".csv" (any case) is a CSV table; every other name is a settings file.
bool IsCsvTablePath(const QString& path);

// The CSV text of the rows the window shows (the address count brought into 1..512). The type is
// the type cell's text; the address, line and name are those the encoded image holds, so a table
// that encodes writes exactly what a settings file would keep. Encode the window first.
QByteArray WriteCsvTable(ConfigDocument& window, const ImageBytes& encoded);

// Reads and checks the whole text.
CsvTable ParseCsvTable(QByteArrayView text);

// The operator's text for a fault, one line: which line of the file and what is wrong.
QString CsvFaultText(const CsvFault& fault);
// What is wrong, without the line: the fault of a field pasted into the table reads the same.
QString CsvFaultReason(const CsvFault& fault);

// The checks of one field, which a paste into the table shares: a type's text (a type name, "--"
// or "Код N"; unset tells "--"), and an integer within low..high. Spaces around are ignored.
std::optional<std::uint8_t> ParseCsvType(const QString& text, bool& unset);
std::optional<int> ParseCsvNumber(const QString& text, int low, int high);

// Fills the window from checked rows (1 to 512): the address count becomes their number, each
// row's type, address, line and name are set. The check boxes, the button count and the rows
// beyond the count stay as they are.
void ApplyCsvTable(const std::vector<CsvRow>& rows, RowTypeStore& rowTypes, ConfigDocument& window);

// The file's bytes, at most kMaxCsvFileSize + 1 of them (enough for the parse to refuse a larger
// file), read from a file opened without sharing. Fails as OpenFileToRead does, or with the
// errno value of a read that failed.
Outcome<QByteArray> ReadCsvTableFile(const QString& path);

// Writes the text as the file's whole content by a safe replace. The failure has the errno value
// of the step that failed (EINVAL for a name holding a wildcard).
Outcome<> WriteCsvTableFile(const QString& path, const QByteArray& text);

// A settings image as a CSV table: what the window shows after decoding it, written as CSV.
QByteArray CsvFromImage(const ImageBytes& image);

// A CSV table into a settings image. The image given is the base (a zero image for none): a table
// without a window decodes it, takes the table's rows as ApplyCsvTable does, and encodes it
// again, so the flags (as 0 or 1), the button count, the rows beyond the table and bytes
// 6662..6999 come from the base, and the result is what the window would save after loading the
// base and then the table. On a fault the image is left as it was. Returns the fault (kind None
// on success).
CsvFault ImageFromCsv(QByteArrayView text, ImageBytes& image);

} // namespace zumir
