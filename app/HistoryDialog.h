#pragma once
// The history window of a site: the events of its journal, newest first, filterable by console;
// one event compared with the table or loaded into it, two events compared, what a write changed,
// and the report of a write for the customer.
#include "app/HistoryModel.h"
#include "model/ConfigDifferences.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace zumir {

// What the window asks of the main window.
struct HistoryActions {
    // The table's configuration as a save would keep it; a faulty cell throws its error.
    std::function<Configuration()> table;
    // Loads the file into the table as the load command does (the question about unsaved edits
    // first); true when the table now shows it.
    std::function<bool(const QString& path)> load;
    // Shows the differences window over parent: its title, which side is which, the changes.
    std::function<void(QWidget* parent, const QString& title, const QString& sides,
                       const std::vector<DiffChange>& changes, bool withTable)>
        differences;
    // Prints the HTML document through the print dialog over parent.
    std::function<void(QWidget* parent, const QString& html, const QString& documentName)> print;
};

class HistoryDialog : public QDialog {
    Q_OBJECT

public:
    // site as typed; folder its folder in the archive (the files' paths are relative to it);
    // records the journal's, in any order.
    HistoryDialog(const QString& site, const QString& folder, std::vector<JournalRecord> records,
                  HistoryActions actions, QWidget* parent = nullptr);

    HistoryModel& Model() { return *model_; }
    QTableView* List() const { return list_; }
    // "Пульт:" all, first, second.
    QComboBox* ConsoleBox() const { return consoleBox_; }
    QPushButton* CompareTableButton() const { return compareTable_; }
    QPushButton* CompareEventsButton() const { return compareEvents_; }
    QPushButton* WriteChangesButton() const { return writeChanges_; }
    QPushButton* LoadButton() const { return load_; }
    QPushButton* ReportButton() const { return report_; }

    // The commands on the events chosen now; each runs as a handler of its own (an error ends it
    // with the error box).
    void CompareWithTable();
    void CompareEvents();
    void ShowWriteChanges();
    void LoadIntoTable();
    void PrintWriteReport();

private:
    // Indices in Model().Records() of the rows chosen, newest first.
    std::vector<std::size_t> Chosen() const;
    void UpdateButtons();
    // The event's file's configuration; an event without a file, or a file that cannot be
    // read, throws.
    Configuration EventConfiguration(const JournalRecord& record) const;
    QString EventPath(const JournalRecord& record) const;
    void Run(void (HistoryDialog::*command)());

    QString site_;
    QString folder_;
    HistoryActions actions_;
    HistoryModel* model_ = nullptr;
    QTableView* list_ = nullptr;
    QComboBox* consoleBox_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* compareTable_ = nullptr;
    QPushButton* compareEvents_ = nullptr;
    QPushButton* writeChanges_ = nullptr;
    QPushButton* load_ = nullptr;
    QPushButton* report_ = nullptr;
};

// An event in a differences window's sides: "чтение 2027-01-02 09:15:42, первый пульт".
QString HistoryEventName(const JournalRecord& record);

} // namespace zumir
