#pragma once
// A site's journal as the history window lists it: the records newest first, filtered by console,
// one row each.
#include "files/SiteJournal.h"

#include <QAbstractTableModel>
#include <cstddef>
#include <optional>
#include <vector>

namespace zumir {

class HistoryModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        kAtColumn,
        kTechnicianColumn,
        kPortColumn,
        kConsoleColumn,
        kEventColumn,
        kFileColumn,
        kChangesColumn,
        kColumnCount
    };

    // The records in any order (ReadJournal gives them oldest first): they are listed newest
    // first, and of two with the same time the one appended later first.
    explicit HistoryModel(std::vector<JournalRecord> records, QObject* parent = nullptr);

    // Which console's records are listed: 0 for both, else 1 or 2.
    void SetConsoleFilter(int console);
    int ConsoleFilter() const { return console_; }

    // Every record in the journal's order, whatever the filter.
    const std::vector<JournalRecord>& Records() const { return records_; }
    // The index in Records() of the listed row.
    std::size_t RecordIndex(int row) const { return shown_[static_cast<std::size_t>(row)]; }
    // Whether the record at index a is listed above (newer than) that at index b.
    bool ListedBefore(std::size_t a, std::size_t b) const { return place_[a] < place_[b]; }
    const JournalRecord& RecordAt(int row) const { return records_[RecordIndex(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<JournalRecord> records_;
    // Indices in records_, newest first.
    std::vector<std::size_t> newestFirst_;
    // Each record's place in newestFirst_.
    std::vector<std::size_t> place_;
    std::vector<std::size_t> shown_;
    int console_ = 0;
};

// The console in the list's words: "первый", "второй" (another number as itself).
QString HistoryConsoleText(int console);

// The date and time as the list shows them: "2027-01-02 09:15:42".
QString HistoryTimeText(const QDateTime& at);

} // namespace zumir
