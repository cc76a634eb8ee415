/*
 * Lists a site's journal events and runs commands on the selected ones: comparing settings,
 * showing what a write changed, loading a file into the table and printing a report. The selection
 * drives it all: Chosen turns it into record indexes, UpdateButtons enables the buttons from it,
 * and each command checks it again before acting. Commands start through Run, which turns their
 * exceptions into an error box. Results leave through the callbacks in actions_, so the dialog
 * itself knows neither the table nor the comparison window.
 */
#include "app/HistoryDialog.h"

#include "app/HandlerGuard.h"
#include "app/SettingsDialog.h"
#include "files/SettingsFile.h"
#include "files/SiteArchive.h"
#include "files/SiteHistory.h"
#include "model/WriteReport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace zumir {
namespace {

// A button of the window: not the default, so that Enter in the list opens no command.
QPushButton* MakeButton(QWidget* owner, const char* name, const QString& text) {
    auto* button = new QPushButton(text, owner);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

// The text with its first letter in upper case, as a line of the window begins.
QString Sentence(QString text) {
    // An empty string has no first character to index.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// What a console keeps is compared where a side is an image sent to a console: a write sends no
// button count.
DiffScope ScopeOf(std::initializer_list<const JournalRecord*> records) {
    // One write among the records is enough: comparing a read with a write also uses the console
    // scope.
    for (const JournalRecord* record : records)
        if (record->event == JournalEvent::Write)
            return DiffScope::Console;
    return DiffScope::Shown;
}

} // namespace

QString HistoryEventName(const JournalRecord& record) {
    // The three-argument arg() fills all the places in one pass, so a percent sign inside one
    // piece is not taken for a place marker.
    return QStringLiteral("%1 %2, %3 пульт")
        .arg(JournalEventText(record.event), HistoryTimeText(record.at),
             HistoryConsoleText(record.console));
}

HistoryDialog::HistoryDialog(const QString& site, const QString& folder,
                             std::vector<JournalRecord> records, HistoryActions actions,
                             QWidget* parent)
    : QDialog(parent), site_(site), folder_(folder), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowTitle(QStringLiteral("История объекта «%1»").arg(site));
    // The records are moved into the model. From here on they are reached through
    // model_->Records(), and the indexes from Chosen refer to that vector.
    model_ = new HistoryModel(std::move(records), this);

    consoleBox_ = new QComboBox(this);
    consoleBox_->setObjectName(QStringLiteral("ConsoleBox"));
    consoleBox_->addItems(
        {QStringLiteral("все"), QStringLiteral("первый"), QStringLiteral("второй")});
    auto* consoleLabel = new QLabel(QStringLiteral("&Пульт:"), this);
    consoleLabel->setBuddy(consoleBox_);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("CountLabel"));

    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("HistoryList"));
    list_->setModel(model_);
    // Whole rows are selected because Chosen asks for selectedRows(), which reports only fully
    // selected rows. Extended selection allows the two rows that CompareEvents needs.
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    // Rows of one height and columns sized from the font, not from the rows: thousands of
    // events open at once.
    const QFontMetrics metrics = list_->fontMetrics();
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    const std::pair<int, const char*> widths[] = {
        {HistoryModel::kAtColumn, "2027-01-02 09:15:42"},
        {HistoryModel::kTechnicianColumn, "Иванов И. И."},
        {HistoryModel::kPortColumn, "COM30"},
        {HistoryModel::kConsoleColumn, "второй"},
        {HistoryModel::kEventColumn, "проверка не выполнена"},
        {HistoryModel::kFileColumn, "2027-01-02_09-15-42_COM30_запись.zmr"},
        {HistoryModel::kChangesColumn, "512"}};
    // Each column as wide as its sample or its heading (in the heading's own font), with the
    // cell's margins.
    const QFontMetrics headerMetrics = list_->horizontalHeader()->fontMetrics();
    // With a style margin of 2 pixels this gives 4 * 2 + 16 = 24 pixels on top of the text width.
    const int margins = 4 * list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 16;
    for (const auto& [column, sample] : widths) {
        const QString heading = model_->headerData(column, Qt::Horizontal).toString();
        // If the sample measures 120 pixels and the heading 140, the column becomes 140 plus the
        // margins. The samples are UTF-8 literals, hence fromUtf8.
        list_->setColumnWidth(column, std::max(metrics.horizontalAdvance(QString::fromUtf8(sample)),
                                               headerMetrics.horizontalAdvance(heading)) +
                                          margins);
    }
    list_->horizontalHeader()->setStretchLastSection(true);

    compareTable_ = MakeButton(this, "CompareTableButton", QStringLiteral("Сравнить с таблицей"));
    compareEvents_ =
        MakeButton(this, "CompareEventsButton", QStringLiteral("Сравнить между собой"));
    writeChanges_ = MakeButton(this, "WriteChangesButton", QStringLiteral("Что изменила запись"));
    load_ = MakeButton(this, "LoadButton", QStringLiteral("Загрузить в таблицу"));
    report_ = MakeButton(this, "ReportButton", QStringLiteral("Отчёт о записи…"));
    QPushButton* close = MakeButton(this, "CloseButton", QStringLiteral("Закрыть"));

    auto* top = new QHBoxLayout;
    top->addWidget(consoleLabel);
    top->addWidget(consoleBox_);
    top->addStretch(1);
    top->addWidget(count_);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {compareTable_, compareEvents_, writeChanges_, load_, report_})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(900, 520);

    connect(consoleBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The combo box index is passed on as the filter value, so the order of the items added
        // above is part of the contract with the model. The buttons are updated here directly
        // because the event count must follow the filter even if no selection signal comes.
        model_->SetConsoleFilter(index);
        UpdateButtons();
    });
    // This must come after setModel, which gives the view a new selection model; a connection made
    // to an earlier one would not see the selection.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateButtons(); });
    const std::pair<QPushButton*, void (HistoryDialog::*)()> commands[] = {
        {compareTable_, &HistoryDialog::CompareWithTable},
        {compareEvents_, &HistoryDialog::CompareEvents},
        {writeChanges_, &HistoryDialog::ShowWriteChanges},
        {load_, &HistoryDialog::LoadIntoTable},
        {report_, &HistoryDialog::PrintWriteReport}};
    for (const auto& entry : commands) {
        // The member pointer is copied into a local and captured by value, because the commands
        // array is gone once the constructor returns while the connections live on.
        void (HistoryDialog::*command)() = entry.second;
        connect(entry.first, &QPushButton::clicked, this, [this, command] { Run(command); });
    }
    // Closing rejects the dialog, while LoadIntoTable accepts it after a successful load, so the
    // dialog's result tells the two apart.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A double click shows what a write changed, any other event beside the table.
    connect(list_, &QAbstractItemView::doubleClicked, this, [this] {
        // A double click does not look at whether the matching button is enabled, so the commands
        // have to cope with any single event. One without a file, for instance, ends in the error
        // thrown by EventConfiguration. With Ctrl held, the click may leave no row or several
        // selected, and then nothing happens.
        const std::vector<std::size_t> chosen = Chosen();
        if (chosen.size() != 1)
            return;
        Run(model_->Records()[chosen[0]].event == JournalEvent::Write
                ? &HistoryDialog::ShowWriteChanges
                : &HistoryDialog::CompareWithTable);
    });
    // Sets the buttons and the count for an empty history too, where no row gets selected below
    // and no selection signal arrives.
    UpdateButtons();
    list_->setFocus();
    if (model_->rowCount() > 0)
        list_->selectRow(0);
}

void HistoryDialog::Run(void (HistoryDialog::*command)()) {
    // The commands throw Error for missing or unreadable files. RunHandler catches it, so nothing
    // escapes into the Qt slot, and the box opens over this dialog.
    RunHandler(this, [this, command] { (this->*command)(); });
}

std::vector<std::size_t> HistoryDialog::Chosen() const {
    std::vector<std::size_t> chosen;
    for (const QModelIndex& row : list_->selectionModel()->selectedRows())
        chosen.push_back(model_->RecordIndex(row.row()));
    // The selection model promises no useful order of rows. Sorting by the model's listing order
    // makes the result independent of which row was clicked first, and CompareEvents relies on
    // that to tell older from newer.
    std::sort(chosen.begin(), chosen.end(),
              [this](std::size_t a, std::size_t b) { return model_->ListedBefore(a, b); });
    return chosen;
}

void HistoryDialog::UpdateButtons() {
    const std::vector<std::size_t> chosen = Chosen();
    const std::vector<JournalRecord>& records = model_->Records();
    const auto hasFile = [&](std::size_t i) { return !records[i].file.isEmpty(); };
    // The size test stands first so that chosen[0] is not read from an empty vector; the
    // conditions below keep the same order.
    const bool one = chosen.size() == 1 && hasFile(chosen[0]);
    const bool write = chosen.size() == 1 && records[chosen[0]].event == JournalEvent::Write;
    compareTable_->setEnabled(one);
    load_->setEnabled(one);
    compareEvents_->setEnabled(chosen.size() == 2 && hasFile(chosen[0]) && hasFile(chosen[1]));
    writeChanges_->setEnabled(write && hasFile(chosen[0]));
    report_->setEnabled(write && hasFile(chosen[0]));
    count_->setText(QStringLiteral("Событий: %1").arg(model_->rowCount()));
}

QString HistoryDialog::EventPath(const JournalRecord& record) const {
    return EventFilePath(folder_, record);
}

Configuration HistoryDialog::EventConfiguration(const JournalRecord& record) const {
    // Checked before the path is built, because a record without a file name has nothing to read.
    if (record.file.isEmpty())
        throw Error(QStringLiteral("У события «%1» нет файла").arg(HistoryEventName(record)));
    Configuration configuration;
    const QString path = EventPath(record);
    // Only the image is filled from the file; the other parts of the configuration keep their
    // default values. A failed read throws, so callers never compare a partly read image.
    const Outcome<qint64> read = ReadSettingsFile(path, configuration.image);
    if (!read)
        throw Error(OpenFailureText(path, read.Fault()));
    return configuration;
}

void HistoryDialog::CompareWithTable() {
    const std::vector<std::size_t> chosen = Chosen();
    if (chosen.size() != 1)
        return;
    const JournalRecord& record = model_->Records()[chosen[0]];
    // The event's file is read before the table is asked for, so an unreadable file ends the
    // command with no comparison opened. The event is the first side and the table the second,
    // matching the arrow in the heading.
    const Configuration event = EventConfiguration(record);
    const Configuration table = actions_.table();
    actions_.differences(this, QStringLiteral("Сравнение с таблицей"),
                         Sentence(QStringLiteral("%1 → таблица").arg(HistoryEventName(record))),
                         DiffChanges(event, table, ScopeOf({&record})), true);
}

void HistoryDialog::CompareEvents() {
    const std::vector<std::size_t> chosen = Chosen();
    if (chosen.size() != 2)
        return;
    // Older → newer: Chosen() is newest first.
    const JournalRecord& older = model_->Records()[chosen[1]];
    const JournalRecord& newer = model_->Records()[chosen[0]];
    // Both files must be readable: a failure in either throws before the comparison opens.
    const Configuration from = EventConfiguration(older);
    const Configuration to = EventConfiguration(newer);
    actions_.differences(
        this, QStringLiteral("Сравнение событий"),
        Sentence(QStringLiteral("%1 → %2").arg(HistoryEventName(older), HistoryEventName(newer))),
        DiffChanges(from, to, ScopeOf({&older, &newer})), false);
}

void HistoryDialog::ShowWriteChanges() {
    const std::vector<std::size_t> chosen = Chosen();
    if (chosen.size() != 1 || model_->Records()[chosen[0]].event != JournalEvent::Write)
        return;
    const JournalRecord& write = model_->Records()[chosen[0]];
    QString problem;
    // The whole record list goes in with an index into it, not a row number. A reported problem
    // becomes an error here, because a list of changes without a known starting state would
    // mislead.
    const WriteReport report = ReportOfWrite(folder_, model_->Records(), chosen[0], &problem);
    if (!problem.isEmpty())
        throw Error(QStringLiteral("Что изменила запись, не видно: %1").arg(problem));
    actions_.differences(this, QStringLiteral("Что изменила запись"),
                         QStringLiteral("Пульт перед записью → %1").arg(HistoryEventName(write)),
                         report.changes, false);
}

void HistoryDialog::LoadIntoTable() {
    const std::vector<std::size_t> chosen = Chosen();
    if (chosen.size() != 1)
        return;
    const JournalRecord& record = model_->Records()[chosen[0]];
    // Unlike the comparisons, loading an event without a file does nothing and shows no error.
    if (record.file.isEmpty())
        return;
    // The dialog closes only when the callback reports success; after a refusal or an exception it
    // stays open with its selection.
    if (actions_.load(EventPath(record)))
        accept();
}

void HistoryDialog::PrintWriteReport() {
    const std::vector<std::size_t> chosen = Chosen();
    if (chosen.size() != 1 || model_->Records()[chosen[0]].event != JournalEvent::Write)
        return;
    // Used only for the time in the document name: a write at 09:15:42 on 2 January 2027 ends it
    // with 2027-01-02_09-15-42.
    const JournalRecord& write = model_->Records()[chosen[0]];
    // Changes that cannot be known are said so in the report, in their place.
    const WriteReport report = ReportOfWrite(folder_, model_->Records(), chosen[0]);
    // The document's name is the PDF file's name the print dialog offers: the site as its folder
    // is named, and a time without the colons a Windows file name cannot hold.
    actions_.print(
        this, WriteReportHtml(report),
        QStringLiteral("Отчёт о записи %1 %2")
            .arg(SiteFolderName(site_), write.at.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"))));
}

} // namespace zumir
