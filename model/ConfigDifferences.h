#pragma once
// What differs between two configurations, field by field, in the operator's words: what
// `zumir diff` prints, what the window shows before a write and after a comparison, what the log
// keeps of a write and what a check by reading back finds.
#include "model/ConfigImage.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace zumir {

// An image and what it knows: a CSV table carries no flags and no button count.
struct Configuration {
    ImageBytes image{};
    bool hasConsoleFields = true;
};

// The configuration's own fields as the operator reads their names.
inline const QString kAddressCountLabel = QStringLiteral("Количество адресов");
inline const QString kSecondPresentLabel = QStringLiteral("Наличие 2-ого пульта");
inline const QString kThisSecondLabel = QStringLiteral("Данный пульт 2-й");
inline const QString kButtonCountLabel = QStringLiteral("Количество кнопок");

// A flag in the operator's words: "да", "нет".
QString YesNoText(bool set);

// A row as the window's table shows it after a decoding: the type, the address, the line (empty
// for a type without one) and the name, with control codes escaped unless printable is false.
struct RowText {
    QString type;
    QString address;
    QString line;
    QString name;
};
RowText RowTextOf(const ImageBytes& image, int row, bool printable = true);

// Which fields are compared.
enum class DiffScope {
    // Everything the window shows: the count, the two flags, the button count (where both sides
    // know them) and the rows within either count.
    Shown,
    // What a console keeps of a write: the same without the button count, which a console
    // reports on its own and a write always sends as 0.
    Console,
};

// One field that differs: row 0 for the configuration's own fields. from and to are the values as
// the table shows them, "—" for a row beyond one side's count (fromAbsent, toAbsent) or a line of
// a type without one; a name is the name itself (control codes escaped), with named set.
struct DiffChange {
    int row = 0;
    QString field;
    QString from;
    QString to;
    bool named = false;
    bool fromAbsent = false;
    bool toAbsent = false;
};

// The fields that differ: the count, the flags and the button count, then type, address, line
// and name of every row up to the larger count.
std::vector<DiffChange> DiffChanges(const Configuration& a, const Configuration& b,
                                    DiffScope scope = DiffScope::Shown);

// A change in the operator's words: "Количество адресов: 3 → 4", "строка 2: Имя: «Зал» → «Холл»",
// "строка 5: Тип: — → Адр. АУ" (a row added).
QString DiffChangeText(const DiffChange& change);

// The changes' texts, at most limit of them, then "… и ещё N" for the rest; all of them with a
// limit of 0.
QStringList DiffChangeLines(const std::vector<DiffChange>& changes, int limit = 0);

// How many lines the log gives the changes of a write or a failed check.
constexpr int kDiffLogLines = 20;

} // namespace zumir
