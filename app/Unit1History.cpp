// The history of the site in "Объект": its journal's events in a window of their own, compared
// with the table or with each other, loaded into the table, and the report of a write printed.
#include "app/DifferencesDialog.h"
#include "app/HandlerGuard.h"
#include "app/HistoryDialog.h"
#include "app/StringGrid.h"
#include "app/TablePrinter.h"
#include "app/Unit1.h"
#include "files/SiteHistory.h"
#include "files/SiteJournal.h"
#include "model/RunState.h"
#include "platform/SystemErrorText.h"

#include <QAction>
#include <QDir>

void TForm1::CreateHistoryCommand() {
    // On the window, so that the shortcut works wherever the keyboard is in it.
    HistoryAction = new QAction(QStringLiteral("История объекта…"), this);
    HistoryAction->setObjectName(QStringLiteral("HistoryAction"));
    HistoryAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    addAction(HistoryAction);
    connect(HistoryAction, &QAction::triggered, this, Command(&TForm1::HistoryActionExecute));
}

void TForm1::HistoryActionExecute() {
    StringGrid1->FinishEdit();
    const zumir::SiteWork work = CurrentSiteWork();
    const QString& site = work.site;
    if (!work.HasSite()) {
        zumir::ShowMessageBox(this, QStringLiteral("Объект не указан: история ведётся по объекту. "
                                                   "Выберите или введите его в поле «Объект»."));
        return;
    }
    const QString folder = work.Folder();
    zumir::Outcome<std::vector<zumir::JournalRecord>> records = zumir::ReadJournal(folder);
    if (!records)
        throw zumir::Error(
            QStringLiteral("Журнал объекта «%1» не прочитан (%2): %3")
                .arg(site, QDir::toNativeSeparators(QDir(folder).filePath(zumir::kJournalFileName)),
                     zumir::SystemErrorText(records.Error())));

    zumir::HistoryActions actions;
    actions.table = [this] {
        // The table as a save would keep it; a faulty cell ends the comparison with its box,
        // after which the cell is current behind the history window.
        EncodeWindow(EncodeFor::File);
        return zumir::Configuration{Document().Image(), true};
    };
    actions.load = [this](const QString& path) {
        if (HasUnsavedEdits() && !OfferToSaveEdits())
            return false;
        return LoadSettingsFromPath(path);
    };
    actions.differences = [this](QWidget* parent, const QString& title, const QString& sides,
                                 const std::vector<zumir::DiffChange>& changes, bool withTable) {
        // A line chosen in a comparison with the table shows its field there.
        std::function<void(const zumir::DiffChange&)> choose;
        if (withTable)
            choose = [this](const zumir::DiffChange& change) { ShowChangedField(change); };
        zumir::ShowDifferences(parent, title, sides, changes, choose);
    };
    actions.print = [this](QWidget* parent, const QString& html, const QString& name) {
        // A PDF is proposed in the working folder, as the table's print proposes its own.
        printer_->Print(
            parent, html, name,
            QDir::toNativeSeparators(QDir::current().filePath(name + QStringLiteral(".pdf"))),
            QStringLiteral("Отчёт не напечатан"));
    };
    zumir::HistoryDialog dialog(site, folder, std::move(records).Value(), std::move(actions), this);
    dialog.exec();
}
