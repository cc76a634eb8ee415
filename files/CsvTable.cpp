#include "files/CsvTable.h"

#include "files/SettingsFile.h"
#include "model/AddressTable.h"
#include "model/ConfigDocument.h"
#include "model/ImageConversions.h"
#include "model/ImageFields.h"
#include "model/IntegerText.h"
#include "model/NameCharacters.h"
#include "model/PrintableText.h"
#include "platform/AnsiCodePage.h"
#include "platform/FileAccess.h"
#include "platform/SafeReplace.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>

namespace zumir {
namespace {

constexpr int kCsvFields = 5;
const std::array<QString, kCsvFields> kHeaderNames = {
    QStringLiteral("Кнопка"), QStringLiteral("Тип"), QStringLiteral("Адрес"),
    QStringLiteral("Линия"),  QStringLiteral("Имя"),
};
const QString kUnsetType = QStringLiteral("--");
constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");
constexpr QByteArrayView kUtf16LeBom("\xFF\xFE");
constexpr QByteArrayView kUtf16BeBom("\xFE\xFF");

// ---- Writing

bool NeedsQuotes(const QString& field) {
    // "," too, so that a spreadsheet that takes "," for the separator still sees whole fields.
    return field.contains(u';') || field.contains(u',') || field.contains(u'"') ||
           field.contains(u'\r') || field.contains(u'\n');
}

// Quotes inside are doubled before the outer pair is added, so that the outer pair stays single:
// a"b;c becomes "a""b;c".
void AppendField(QString& line, const QString& field) {
    if (!NeedsQuotes(field)) {
        line += field;
        return;
    }
    QString quoted = field;
    quoted.replace(u'"', QStringLiteral("\"\""));
    line += QChar(u'"') + quoted + QChar(u'"');
}

QByteArray CsvLine(const std::array<QString, kCsvFields>& fields) {
    QString line;
    for (int i = 0; i < kCsvFields; ++i) {
        // The separator goes before each field but the first, so an empty last field still leaves
        // its separator and the line reads back as five fields.
        if (i > 0)
            line += u';';
        AppendField(line, fields[static_cast<std::size_t>(i)]);
    }
    line += QStringLiteral("\r\n");
    return line.toUtf8();
}

// ---- Reading

// One record of the file: its fields as the file's bytes, unquoted.
struct RawRecord {
    // Where the record starts; a quoted field with breaks may carry it over several lines.
    int line = 0;
    std::vector<QByteArray> fields;
    CsvFaultKind fault = CsvFaultKind::None;
};

// Splits the text into records. The quote, the separators and the line breaks are ASCII bytes,
// which never occur inside a UTF-8 sequence, so the bytes are split before they are decoded. A
// record longer than any row of a table, or of more fields, is refused as soon as that shows:
// what comes after it is never looked at.
class RecordReader {
public:
    // Keeps a view, not a copy: the bytes behind text must outlive the reader.
    RecordReader(QByteArrayView text, char separator) : text_(text), separator_(separator) {}

    bool AtEnd() const { return pos_ >= text_.size(); }

    // Passes over blank lines (separators alone, or nothing) in one sweep: a spreadsheet may
    // leave many. A blank line too long for a record is left for Next to refuse.
    void SkipBlankLines() {
        while (!AtEnd()) {
            qsizetype at = pos_;
            // Looks at no more than kMaxCsvLineBytes + 1 separators, which is enough to tell that
            // the line is too long. A shorter run of, say, 20 separators is passed over here,
            // although Next would refuse it for its number of fields.
            while (at < text_.size() && text_[at] == separator_ && at - pos_ <= kMaxCsvLineBytes)
                ++at;
            if (at - pos_ > kMaxCsvLineBytes)
                return;
            if (at == text_.size()) {
                pos_ = at;
                return;
            }
            // The line holds something, so pos_ stays at its start: the separators looked at so
            // far are empty fields that Next has to count.
            if (text_[at] != '\r' && text_[at] != '\n')
                return;
            pos_ = at + 1;
            EndLine(text_[at]);
        }
    }

    // The next record into record, whose storage is used again.
    void Next(RawRecord& record) {
        // Taken before any field is read, since ReadQuoted moves line_ on at breaks inside quotes.
        record.line = line_;
        record.fields.clear();
        record.fault = CsvFaultKind::None;
        const qsizetype start = pos_;
        // The extra byte leaves room for the line break: with a limit of 512, a line of 512 bytes
        // stops at its break at offset 512, below the limit at 513, while a longer one with more
        // text after it runs into the limit.
        limit_ = std::min(text_.size(), start + kMaxCsvLineBytes + 1);
        for (;;) {
            // Tested before a field is read, so the 16th field is accepted and a separator after
            // it leads to the refusal. A separator at the end of a line opens one more, empty
            // field.
            if (record.fields.size() >= static_cast<std::size_t>(kMaxCsvFields))
                return Refuse(record, CsvFaultKind::TooManyFields);
            if (Peek() == '"') {
                ++pos_;
                const QuotedEnd end = ReadQuoted(record);
                if (end == QuotedEnd::TooLong)
                    return Refuse(record, CsvFaultKind::LineTooLong);
                if (end == QuotedEnd::Unclosed) {
                    record.fault = CsvFaultKind::UnclosedQuote;
                    pos_ = text_.size(); // nothing after it can be read as records
                    return;
                }
                // AtEnd is asked separately because Peek gives a zero byte at the end, and a zero
                // byte in the file itself is text after the quote.
                if (Peek() != separator_ && Peek() != '\r' && Peek() != '\n' && !AtEnd()) {
                    // At the limit the length is the fault to report, ahead of whatever follows
                    // the quote.
                    if (pos_ >= limit_)
                        return Refuse(record, CsvFaultKind::LineTooLong);
                    record.fault = CsvFaultKind::TextAfterQuote;
                    SkipToLineEnd();
                    return;
                }
            } else {
                // A quote inside an unquoted field is taken as it stands.
                const qsizetype from = pos_;
                // Stops at the limit too, so an overlong line is not scanned to its end.
                while (pos_ < limit_ && Peek() != separator_ && Peek() != '\r' && Peek() != '\n')
                    ++pos_;
                record.fields.emplace_back(text_.data() + from, pos_ - from);
            }
            // Must come before the limit test: for a record near the end of the text, limit_ is
            // the text's size, and reaching it is then the normal end of the last record.
            if (AtEnd())
                return;
            if (pos_ >= limit_)
                return Refuse(record, CsvFaultKind::LineTooLong);
            const char end = text_[pos_++];
            if (end == separator_)
                continue;
            EndLine(end);
            return;
        }
    }

private:
    enum class QuotedEnd { Closed, Unclosed, TooLong };

    // At the end: a byte that none of the quote, separators and breaks is.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    // Moving to the end makes AtEnd true, so a caller's loop stops even if it does not look at the
    // fault.
    void Refuse(RawRecord& record, CsvFaultKind fault) {
        record.fault = fault;
        pos_ = text_.size(); // the first faulty record ends the reading
    }

    // After the opening quote: up to the closing one, "" standing for one quote; the field is
    // added to the record.
    QuotedEnd ReadQuoted(RawRecord& record) {
        QByteArray field;
        while (pos_ < limit_) {
            const char c = text_[pos_++];
            if (c == '"') {
                // The quote just read closes the field unless another follows. For "a""b" the
                // second quote is followed by a third, so one quote is kept, and the last one
                // closes the field as a"b.
                if (Peek() != '"') {
                    record.fields.push_back(std::move(field));
                    return QuotedEnd::Closed;
                }
                ++pos_;
            } else if (c == '\n') {
                // Counting at LF lets a CR LF inside the field count as one line, so later records
                // keep their right numbers.
                ++line_;
            }
            field += c;
        }
        // The loop ended without a closing quote: either the text ran out, or the record reached
        // its limit with text still left.
        return AtEnd() ? QuotedEnd::Unclosed : QuotedEnd::TooLong;
    }

    // The line break just read: CR LF, LF or a lone CR.
    void EndLine(char end) {
        // Takes the LF of a CR LF along, or it would be read as a further, blank line and the line
        // numbers would run ahead.
        if (end == '\r' && Peek() == '\n')
            ++pos_;
        ++line_;
    }

    // Leaves the reader at the start of the next line, with the line count moved on by EndLine.
    void SkipToLineEnd() {
        while (!AtEnd()) {
            const char c = text_[pos_++];
            if (c == '\r' || c == '\n') {
                EndLine(c);
                return;
            }
        }
    }

    QByteArrayView text_;
    char separator_;
    qsizetype pos_ = 0;
    // Where the record under way would have grown too long.
    qsizetype limit_ = 0;
    int line_ = 1;
};

// Also catches what SkipBlankLines cannot see from the bytes, such as a line of quoted empty
// fields: "";"". A faulty record is not blank, so its fault is not passed over.
bool IsBlank(const RawRecord& record) {
    return record.fault == CsvFaultKind::None &&
           std::all_of(record.fields.begin(), record.fields.end(),
                       [](const QByteArray& field) { return field.isEmpty(); });
}

// What a strict reading of bytes as UTF-8 finds: the characters of more than one byte that are
// whole and valid, and the places where a sequence is cut short, overlong, a surrogate, beyond
// U+10FFFF or a continuation byte without a lead.
struct Utf8Scan {
    int sequences = 0;
    int faults = 0;
};

Utf8Scan ScanUtf8(QByteArrayView bytes) {
    Utf8Scan scan;
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    qsizetype i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = at(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;  // not overlong
            high = lead == 0xED ? 0x9F : 0xBF; // no surrogate
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;  // not overlong
            high = lead == 0xF4 ? 0x8F : 0xBF; // not beyond U+10FFFF
        }
        bool whole = length > 0 && i + length <= bytes.size();
        for (int k = 1; whole && k < length; ++k) {
            const unsigned char next = at(i + k);
            whole = k == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        }
        if (whole) {
            ++scan.sequences;
            i += length;
        } else {
            ++scan.faults;
            ++i;
        }
    }
    return scan;
}

// Strict UTF-8: a sequence that is not valid, or one cut short at the end of the field, fails
// rather than becoming a replacement character or being dropped.
std::optional<QString> DecodeUtf8(const QByteArray& bytes) {
    if (ScanUtf8(bytes).faults > 0)
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

// The line (from 1) of the text's unit `at`: one more than the breaks before it, CR LF counting
// once.
int LineOfUnit(QStringView text, qsizetype at) {
    int line = 1;
    for (qsizetype i = 0; i < at && i < text.size(); ++i) {
        if (text[i] == u'\n' ||
            (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            ++line;
    }
    return line;
}

// UTF-16 after its mark, strictly: an odd byte at the end, a high surrogate without its low one
// or a low one alone is a character cut in the middle, and the whole file is refused with the
// line where it stands. On success text holds the file's characters.
CsvFault DecodeUtf16(QByteArrayView bytes, bool littleEndian, QString& text) {
    text.clear();
    text.reserve(bytes.size() / 2);
    const auto unitAt = [&](qsizetype i) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(littleEndian ? first | (second << 8) : (first << 8) | second);
    };
    const qsizetype units = bytes.size() / 2;
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t unit = unitAt(2 * i);
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 < units && QChar::isLowSurrogate(unitAt(2 * i + 2))) {
                text += QChar(unit);
                text += QChar(unitAt(2 * i + 2));
                ++i;
                continue;
            }
            return CsvFault{CsvFaultKind::NotUtf16, LineOfUnit(text, text.size()), {}, {}};
        }
        if (QChar::isLowSurrogate(unit))
            return CsvFault{CsvFaultKind::NotUtf16, LineOfUnit(text, text.size()), {}, {}};
        text += QChar(unit);
    }
    if (bytes.size() % 2 != 0)
        return CsvFault{CsvFaultKind::NotUtf16, LineOfUnit(text, text.size()), {}, {}};
    return {};
}

// Spaces around a name and its case do not matter, but all five names must be there in their
// order.
bool IsHeader(const RawRecord& record) {
    if (record.fault != CsvFaultKind::None || record.fields.size() != kHeaderNames.size())
        return false;
    for (std::size_t i = 0; i < kHeaderNames.size(); ++i) {
        const std::optional<QString> field = DecodeUtf8(record.fields[i]);
        if (!field || field->trimmed().compare(kHeaderNames[i], Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// ";" unless the first line that is not blank reads as a header or a row only with ",".
char DetectSeparator(QByteArrayView text) {
    // Empty lines in front are passed once, not by each separator tried.
    qsizetype first = 0;
    while (first < text.size() && (text[first] == '\r' || text[first] == '\n'))
        ++first;
    text = text.sliced(first);
    // Each try has a reader of its own, so neither the trial nor the line breaks skipped above
    // affect the position or the line numbers of the reader in ParseCsvTable.
    const auto firstRecord = [&](char separator) {
        RecordReader reader(text, separator);
        RawRecord record;
        // Runs at least once: for an empty text Next gives one empty field, which is blank, and
        // AtEnd ends the loop.
        do {
            reader.SkipBlankLines();
            reader.Next(record);
        } while (IsBlank(record) && !reader.AtEnd());
        return record;
    };
    const auto fits = [](const RawRecord& record) {
        return IsHeader(record) ||
               (record.fault == CsvFaultKind::None && record.fields.size() == kHeaderNames.size());
    };
    // ";" is tried first and wins when both would do. In 1;--;0;;a,b it gives five fields, so the
    // comma stays in the name; 1,--,0,,a is one field with ";" and five with ",".
    if (fits(firstRecord(';')))
        return ';';
    return fits(firstRecord(',')) ? ',' : ';';
}

CsvFault Fault(CsvFaultKind kind, int line, const QString& value = {}, const QString& detail = {}) {
    return CsvFault{kind, line, value, detail};
}

// Tries "--", then the type names, then the numbered form. "--" and the type of code 0 both return
// 0, and unset is what tells them apart.
std::optional<std::uint8_t> ParseType(const QString& text, bool& unset) {
    unset = false;
    if (text == kUnsetType) {
        unset = true;
        return 0;
    }
    for (int code = 0; code < kTypeNameCount; ++code) {
        if (text.compare(TypeNames[static_cast<std::size_t>(code)], Qt::CaseInsensitive) == 0)
            return static_cast<std::uint8_t>(code);
    }
    // The text the table shows for a code without a name.
    static const QRegularExpression coded(QStringLiteral("^Код\\s*([0-9]{1,3})$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = coded.match(text);
    if (match.hasMatch()) {
        // Three digits at most, so the conversion cannot overflow, but they can still exceed a
        // byte: "Код 200" gives 200, while "Код 256" falls through to no type.
        const int code = match.captured(1).toInt();
        if (code <= 255)
            return static_cast<std::uint8_t>(code);
    }
    return std::nullopt;
}

// Both ends belong to the range: with 1 and 256, "256" is accepted and "0" is not. Text that is no
// integer gives the same empty result as a number out of range.
std::optional<int> ParseInRange(const QString& text, int low, int high) {
    const std::optional<std::int32_t> value = TryStrToInt(text);
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return *value;
}

// Checks one record that is not blank as table row number row.
CsvFault CheckRow(const RawRecord& record, int row, CsvRow& out) {
    std::vector<QString> fields;
    for (const QByteArray& raw : record.fields) {
        std::optional<QString> field = DecodeUtf8(raw);
        if (!field)
            return Fault(CsvFaultKind::NotUtf8, record.line);
        fields.push_back(std::move(*field));
    }
    // Empty columns a spreadsheet adds after the last one are no fields.
    while (fields.size() > static_cast<std::size_t>(kCsvFields) && fields.back().isEmpty())
        fields.pop_back();
    if (fields.size() != static_cast<std::size_t>(kCsvFields))
        return Fault(CsvFaultKind::FieldCount, record.line, QString::number(fields.size()));
    if (row > kRowCount)
        return Fault(CsvFaultKind::TooManyRows, record.line);

    const QString button = fields[0].trimmed();
    // An empty result also differs from row, so text that is no number is refused here like a
    // wrong number.
    if (TryStrToInt(button) != row)
        return Fault(CsvFaultKind::ButtonNumber, record.line, fields[0], QString::number(row));

    const QString typeText = fields[1].trimmed();
    // The type must be known before the line field, because HasLine decides whether that field is
    // checked at all.
    const std::optional<std::uint8_t> type = ParseType(typeText, out.typeUnset);
    if (!type)
        return Fault(CsvFaultKind::Type, record.line, fields[1]);
    out.type = *type;

    const std::optional<int> address = ParseInRange(fields[2].trimmed(), 0, 255);
    if (!address)
        return Fault(CsvFaultKind::Address, record.line, fields[2]);
    out.address = static_cast<std::uint8_t>(*address);

    // A type without a line has no use for the field; the table shows it empty.
    out.line = 0;
    if (HasLine(out.type)) {
        const std::optional<int> line = ParseInRange(fields[3].trimmed(), 1, 256);
        if (!line)
            return Fault(CsvFaultKind::Line, record.line, fields[3]);
        out.line = *line;
    }

    // Spaces belong to the name, as the table keeps them.
    const QString& name = fields[4];
    // Comes before the length check, so a name that is both too long and holds a bad character is
    // reported for the character.
    const QString unstorable = FirstUnstorableNameCharacter(name);
    if (!unstorable.isEmpty())
        return Fault(CsvFaultKind::NameCharacter, record.line, name, unstorable);
    if (name.size() > kNameLimit)
        return Fault(CsvFaultKind::NameLength, record.line, name);
    out.name = name;
    return {};
}

} // namespace

bool IsCsvTablePath(const QString& path) {
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
}

QByteArray WriteCsvTable(ConfigDocument& window, const ImageBytes& encoded) {
    const int count = UsedRows(window.AddressCountValue());
    const AddressTableModel& cells = window.Cells();
    QByteArray text(kUtf8Bom.data(), kUtf8Bom.size());
    text += CsvLine(kHeaderNames);
    for (int row = 1; row <= count; ++row) {
        text += CsvLine({
            QString::number(row),
            cells.Text(kTypeColumn, row),
            QString::number(RowAddress(encoded, row)),
            RowLineText(encoded, row, RowTypeCode(encoded, row)),
            RowName(encoded, row),
        });
    }
    return text;
}

CsvTable ParseCsvTable(QByteArrayView text) {
    CsvTable table;
    if (text.size() > kMaxCsvFileSize) {
        table.fault = Fault(CsvFaultKind::TooLarge, 0);
        return table;
    }
    // The records are split as UTF-8 bytes. A file with the UTF-8 mark is UTF-8 and nothing
    // else; one with a UTF-16 mark is read as UTF-16; one without a mark that is not UTF-8 is
    // what a spreadsheet on Russian Windows saves, Windows-1251 (every byte a character). A
    // file that is UTF-8 but for a few faulty places (a character cut in the middle) stays
    // UTF-8, so that the faulty line is refused rather than read as other characters.
    QByteArray converted;
    if (text.startsWith(kUtf8Bom)) {
        text = text.sliced(kUtf8Bom.size());
    } else if (text.startsWith(kUtf16LeBom) || text.startsWith(kUtf16BeBom)) {
        QString decoded;
        table.fault = DecodeUtf16(text.sliced(2), text.startsWith(kUtf16LeBom), decoded);
        if (!table.Ok())
            return table;
        converted = decoded.toUtf8();
        text = converted;
    } else if (const Utf8Scan scan = ScanUtf8(text);
               scan.faults > 0 && scan.sequences <= scan.faults) {
        converted = FromAnsi(text.data(), text.size()).toUtf8();
        text = converted;
    }

    RecordReader reader(text, DetectSeparator(text));
    bool first = true;
    RawRecord record;
    while (!reader.AtEnd()) {
        reader.SkipBlankLines();
        if (reader.AtEnd())
            break;
        reader.Next(record);
        if (IsBlank(record))
            continue;
        if (record.fault != CsvFaultKind::None) {
            table.fault = Fault(record.fault, record.line);
            break;
        }
        const bool header = first && IsHeader(record);
        first = false;
        if (header)
            continue;
        CsvRow row;
        table.fault = CheckRow(record, static_cast<int>(table.rows.size()) + 1, row);
        if (!table.Ok())
            break;
        table.rows.push_back(std::move(row));
    }
    if (table.Ok() && table.rows.empty())
        table.fault = Fault(CsvFaultKind::NoRows, 0);
    if (!table.Ok())
        table.rows.clear();
    return table;
}

QString CsvFaultText(const CsvFault& fault) {
    switch (fault.kind) {
    case CsvFaultKind::None:
    case CsvFaultKind::TooLarge:
    case CsvFaultKind::NoRows:
        return CsvFaultReason(fault);
    default:
        // The number is filled in before the reason is appended, so a "%1" in the operator's own
        // field text is not taken for a place to fill.
        return QStringLiteral("Ошибка в строке %1 файла CSV: ").arg(fault.line) +
               CsvFaultReason(fault);
    }
}

std::optional<std::uint8_t> ParseCsvType(const QString& text, bool& unset) {
    return ParseType(text.trimmed(), unset);
}

std::optional<int> ParseCsvNumber(const QString& text, int low, int high) {
    return ParseInRange(text.trimmed(), low, high);
}

QString CsvFaultReason(const CsvFault& fault) {
    // The field as the file holds it, shown so that a break or a control code in it cannot
    // forge a line of the log or a message.
    const QString value = Printable(fault.value);
    switch (fault.kind) {
    case CsvFaultKind::None:
        return {};
    case CsvFaultKind::TooLarge:
        return QStringLiteral("Файл CSV больше %1 МБ: это не таблица адресов")
            .arg(kMaxCsvFileMegabytes);
    case CsvFaultKind::NoRows:
        return QStringLiteral("В файле CSV нет ни одной строки таблицы");
    case CsvFaultKind::NotUtf8:
        return QStringLiteral("текст не в кодировке UTF-8: символ обрезан или искажён");
    case CsvFaultKind::NotUtf16:
        return QStringLiteral("текст не в кодировке UTF-16: символ обрезан или искажён");
    case CsvFaultKind::UnclosedQuote:
        return QStringLiteral("кавычка поля не закрыта до конца файла");
    case CsvFaultKind::TextAfterQuote:
        return QStringLiteral("после закрывающей кавычки поля идёт текст");
    case CsvFaultKind::FieldCount:
        return QStringLiteral("полей %1, а нужно 5: Кнопка;Тип;Адрес;Линия;Имя").arg(value);
    case CsvFaultKind::TooManyFields:
        return QStringLiteral("полей больше %1, а нужно 5: Кнопка;Тип;Адрес;Линия;Имя")
            .arg(kMaxCsvFields);
    case CsvFaultKind::LineTooLong:
        return QStringLiteral("строка длиннее %1 байт: это не строка таблицы адресов")
            .arg(kMaxCsvLineBytes);
    case CsvFaultKind::TooManyRows:
        return QStringLiteral("в таблице не может быть больше 512 строк");
    case CsvFaultKind::ButtonNumber:
        return QStringLiteral("номер кнопки «%1», а по порядку должен быть %2")
            .arg(value, fault.detail);
    case CsvFaultKind::Type:
        return QStringLiteral("неизвестный тип «%1»; допустимы «Блок связи», «Блок "
                              "усиления», «Цифр. АУ», «--» и «Код N» (N от 0 до 255)")
            .arg(value);
    case CsvFaultKind::Address:
        return QStringLiteral("адрес «%1» должен быть целым числом от 0 до 255").arg(value);
    case CsvFaultKind::Line:
        return QStringLiteral("линия «%1» должна быть целым числом от 1 до 256").arg(value);
    case CsvFaultKind::NameCharacter:
        return QStringLiteral("в имени «%1» есть символ %2")
            .arg(value, UnstorableNameCharacterText(fault.detail));
    case CsvFaultKind::NameLength:
        return QStringLiteral("имя «%1» длиннее 10 символов").arg(value);
    }
    return {};
}

void ApplyCsvTable(const std::vector<CsvRow>& rows, RowTypeStore& rowTypes,
                   ConfigDocument& window) {
    const int count = static_cast<int>(std::min<std::size_t>(rows.size(), kRowCount));
    if (count < kMinAddressCount)
        return;
    window.SetAddressCountValue(count);
    AddressTableModel& cells = window.Cells();
    for (int row = 1; row <= count; ++row) {
        const CsvRow& from = rows[static_cast<std::size_t>(row - 1)];
        rowTypes[static_cast<std::size_t>(row)] = from.type;
        cells.SetText(kTypeColumn, row, from.typeUnset ? kUnsetType : TypeCellText(from.type));
        cells.SetText(kAddressColumn, row, QString::number(from.address));
        cells.SetText(kLineColumn, row,
                      HasLine(from.type) ? QString::number(from.line) : QString());
        cells.SetText(kNameColumn, row, from.name);
    }
    window.RedrawTable();
}

Outcome<QByteArray> ReadCsvTableFile(const QString& path) {
    const Outcome<FileToRead> file = OpenFileToRead(path);
    if (!file)
        return file.Fault();

    QByteArray read;
    const qsizetype limit = kMaxCsvFileSize + 1;
    read.resize(std::min<qsizetype>(limit, static_cast<qsizetype>(file->size)));
    qint64 done = 0;
    if (const int failed = ReadAt(file->fd.Get(), 0, read.data(), read.size(), done); failed != 0)
        return Failure{failed, path};
    read.truncate(static_cast<qsizetype>(done)); // the file may have shrunk meanwhile
    return read;
}

Outcome<> WriteCsvTableFile(const QString& path, const QByteArray& text) {
    if (HoldsWildcard(path))
        return Failure{EINVAL, path};
    // What a killed save of the same name left beside it goes first.
    RemoveStaleTemporaries(path);
    if (const int failed = SafeReplace(path, [&](const ByteSink& sink) { sink(text); }))
        return Failure{failed, path};
    return {};
}

QByteArray CsvFromImage(const ImageBytes& image) {
    const auto table = std::make_unique<ConfigDocument>();
    DecodeImage(image, table->RowTypes(), *table);
    return WriteCsvTable(*table, image);
}

CsvFault ImageFromCsv(QByteArrayView text, ImageBytes& image) {
    const CsvTable parsed = ParseCsvTable(text);
    if (!parsed.Ok())
        return parsed.fault;
    const auto table = std::make_unique<ConfigDocument>();
    DecodeImage(image, table->RowTypes(), *table);
    ApplyCsvTable(parsed.rows, table->RowTypes(), *table);
    // A table has no button count of its own: the base's stays shown, and is saved, as in the
    // window.
    ImageBytes encoded = image;
    EncodeImageForFile(encoded, table->RowTypes(), *table);
    image = encoded;
    return {};
}

} // namespace zumir
