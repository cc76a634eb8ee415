/*
 * Presents a vector of journal records as a read-only table without moving any record: sorting and
 * filtering work on vectors of indices. The constructor works out the newest-first order and its
 * inverse once; the console filter then picks matching indices from that order, and row counts and
 * cell texts follow the picked list. An index into the records therefore stays good when the
 * filter changes, while a row number does not.
 */
#include "app/HistoryModel.h"

#include <algorithm>
#include <numeric>

namespace zumir {

HistoryModel::HistoryModel(std::vector<JournalRecord> records, QObject* parent)
    : QAbstractTableModel(parent), records_(std::move(records)) {
    // Of two records with the same time, the one appended later is newer.
    newestFirst_.resize(records_.size());
    // Filling from the back gives descending indices, 2, 1, 0 for three records, and the stable
    // sort keeps that order among equal times.
    std::iota(newestFirst_.rbegin(), newestFirst_.rend(), std::size_t{0});
    std::stable_sort(
        newestFirst_.begin(), newestFirst_.end(),
        [this](std::size_t a, std::size_t b) { return records_[a].at > records_[b].at; });
    // The inverse of the order, so that two records compare without a search: times 10:00, 12:00,
    // 11:00 give the order 1, 2, 0 and the places 2, 0, 1.
    place_.resize(records_.size());
    for (std::size_t i = 0; i < newestFirst_.size(); ++i)
        place_[newestFirst_[i]] = i;
    SetConsoleFilter(0);
}

// The model reset makes attached views drop their selection and current row, which would otherwise
// point at other records.
void HistoryModel::SetConsoleFilter(int console) {
    beginResetModel();
    console_ = console;
    shown_.clear();
    shown_.reserve(records_.size());
    for (const std::size_t i : newestFirst_)
        if (console == 0 || records_[i].console == console)
            shown_.push_back(i);
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    // RecordAt checks no bounds, so a stale row must be stopped here.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const JournalRecord& record = RecordAt(index.row());
    if (role == Qt::TextAlignmentRole && index.column() == kChangesColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case kAtColumn:
        return HistoryTimeText(record.at);
    case kTechnicianColumn:
        return record.technician;
    case kPortColumn:
        return record.port;
    case kConsoleColumn:
        return HistoryConsoleText(record.console);
    case kEventColumn:
        return JournalEventText(record.event);
    case kFileColumn:
        return record.file;
    case kChangesColumn:
        // An absent count leaves the cell empty, while a count of zero shows as "0".
        return record.changes ? QString::number(*record.changes) : QString();
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case kAtColumn:
        return QStringLiteral("Дата и время");
    case kTechnicianColumn:
        return QStringLiteral("Техник");
    case kPortColumn:
        return QStringLiteral("Порт");
    case kConsoleColumn:
        return QStringLiteral("Пульт");
    case kEventColumn:
        return QStringLiteral("Событие");
    case kFileColumn:
        return QStringLiteral("Файл");
    case kChangesColumn:
        return QStringLiteral("Изменений");
    default:
        return {};
    }
}

QString HistoryConsoleText(int console) {
    switch (console) {
    case 1:
        return QStringLiteral("первый");
    case 2:
        return QStringLiteral("второй");
    default:
        return QString::number(console);
    }
}

QString HistoryTimeText(const QDateTime& at) {
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace zumir
