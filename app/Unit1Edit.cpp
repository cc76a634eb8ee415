// The table's editing commands: undo and redo of every change of the table, copy and paste of
// cells as a spreadsheet holds them, rows inserted and removed, names cleared, and the table's
// context menu, which offers them beside find and print.
#include "app/DifferencesDialog.h"
#include "app/HandlerGuard.h"
#include "app/SpinEdit.h"
#include "app/StringGrid.h"
#include "app/TableUndo.h"
#include "app/Unit1.h"
#include "files/TablePaste.h"
#include "model/AddressTable.h"
#include "model/ConfigDifferences.h"
#include "model/RunState.h"
#include "model/TableRows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QUndoStack>

namespace {

// The owner is both the action's parent, which deletes it, and the widget its shortcut belongs to.
// Without addAction the shortcut would never fire, and with Qt::WidgetWithChildrenShortcut it
// fires only while the owner or a child of it has the keyboard.
QAction* MakeAction(QWidget* owner, const char* name, const QString& text,
                    const QList<QKeySequence>& keys, Qt::ShortcutContext context) {
    auto* action = new QAction(text, owner);
    action->setObjectName(QLatin1String(name));
    action->setShortcuts(keys);
    action->setShortcutContext(context);
    owner->addAction(action);
    return action;
}

} // namespace

void TForm1::CreateEditCommands() {
    tableUndo_ = std::make_unique<zumir::TableUndo>(Document());

    // Undo and redo wherever the keyboard is in the window (a text field keeps its own); the cell
    // commands while the table has it (its open editor keeps its own copy and paste).
    UndoAction = MakeAction(this, "UndoAction", QStringLiteral("Отменить"),
                            {QKeySequence(Qt::CTRL | Qt::Key_Z)}, Qt::WindowShortcut);
    RedoAction = MakeAction(
        this, "RedoAction", QStringLiteral("Повторить"),
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        Qt::WindowShortcut);
    CutAction = MakeAction(StringGrid1, "CutAction", QStringLiteral("Вырезать"),
                           {QKeySequence(Qt::CTRL | Qt::Key_X)}, Qt::WidgetWithChildrenShortcut);
    CopyAction = MakeAction(StringGrid1, "CopyAction", QStringLiteral("Копировать"),
                            {QKeySequence(Qt::CTRL | Qt::Key_C)}, Qt::WidgetWithChildrenShortcut);
    PasteAction = MakeAction(StringGrid1, "PasteAction", QStringLiteral("Вставить"),
                             {QKeySequence(Qt::CTRL | Qt::Key_V)}, Qt::WidgetWithChildrenShortcut);
    InsertRowAction =
        MakeAction(StringGrid1, "InsertRowAction", QStringLiteral("Вставить строку"),
                   {QKeySequence(Qt::CTRL | Qt::Key_Plus)}, Qt::WidgetWithChildrenShortcut);
    RemoveRowsAction =
        MakeAction(StringGrid1, "RemoveRowsAction", QStringLiteral("Удалить строки"),
                   {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, Qt::WidgetWithChildrenShortcut);

    CompareFileAction =
        MakeAction(StringGrid1, "CompareFileAction", QStringLiteral("Сравнить с файлом…"), {},
                   Qt::WidgetWithChildrenShortcut);
    CompareConsoleAction =
        MakeAction(StringGrid1, "CompareConsoleAction", QStringLiteral("Сравнить с пультом"), {},
                   Qt::WidgetWithChildrenShortcut);

    const std::pair<QAction*, void (TForm1::*)()> commands[] = {
        {UndoAction, &TForm1::UndoActionExecute},
        {RedoAction, &TForm1::RedoActionExecute},
        {CutAction, &TForm1::CutActionExecute},
        {CopyAction, &TForm1::CopyActionExecute},
        {PasteAction, &TForm1::PasteActionExecute},
        {InsertRowAction, &TForm1::InsertRowActionExecute},
        {RemoveRowsAction, &TForm1::RemoveRowsActionExecute},
        {CompareFileAction, &TForm1::CompareFileActionExecute},
        {CompareConsoleAction, &TForm1::CompareConsoleActionExecute}};
    for (const auto& [action, handler] : commands)
        connect(action, &QAction::triggered, this, Command(handler));
    QUndoStack& stack = tableUndo_->Stack();
    UndoAction->setEnabled(false);
    RedoAction->setEnabled(false);
    connect(&stack, &QUndoStack::canUndoChanged, UndoAction, &QAction::setEnabled);
    connect(&stack, &QUndoStack::canRedoChanged, RedoAction, &QAction::setEnabled);
    // The title's "*" is the history's clean state.
    connect(&stack, &QUndoStack::cleanChanged, this, [this] { ScheduleTitle(); });

    // A finished edit of a cell is a step of its own.
    connect(StringGrid1, &zumir::StringGrid::EditFinished, this,
            [this](int col, int row, const QString& before, const QString& after) {
                tableUndo_->RecordCell(col, row, before, after);
            });
    connect(StringGrid1, &zumir::StringGrid::DeleteReport, this,
            Command(&TForm1::StringGrid1DeleteCells));
    connect(StringGrid1, &zumir::StringGrid::ContextMenuReport, this,
            [this](const QPoint& globalPos) { RunCommand([&] { ShowTableMenu(globalPos); }); });
}

void TForm1::UndoActionExecute() {
    // An edit still open is ended first, so that its text is not put into a table the history has
    // already moved.
    StringGrid1->FinishEdit();
    tableUndo_->Undo();
}

void TForm1::RedoActionExecute() {
    StringGrid1->FinishEdit();
    tableUndo_->Redo();
}

void TForm1::CutActionExecute() {
    const QRect range = StringGrid1->MarkedRange();
    if (range.top() < 1 || range.left() < zumir::kTypeColumn) {
        QApplication::beep();
        return;
    }
    CopyActionExecute();
    StringGrid1DeleteCells();
}

void TForm1::CopyActionExecute() {
    const QRect range = StringGrid1->MarkedRange();
    if (range.top() < 1 || range.left() < zumir::kTypeColumn) {
        QApplication::beep();
        return;
    }
    QGuiApplication::clipboard()->setText(zumir::TableRangeText(Document().Cells(), range));
}

void TForm1::PasteActionExecute() {
    StringGrid1->FinishEdit();
    const QString text = QGuiApplication::clipboard()->text();
    const int col = StringGrid1->Col();
    const int row = StringGrid1->Row();
    if (text.isEmpty() || row < 1 || col < zumir::kTypeColumn) {
        QApplication::beep();
        return;
    }
    zumir::PasteFault fault;
    tableUndo_->Record(QStringLiteral("вставка"), [&] {
        fault = zumir::PasteTableText(Document(), Document().RowTypes(), Document().Image(), col,
                                      row, text);
    });
    if (!fault.Ok())
        throw zumir::Error(fault.message);
}

void TForm1::InsertRowActionExecute() {
    StringGrid1->FinishEdit();
    const int row = StringGrid1->Row();
    if (!zumir::CanInsertTableRow(Document(), row)) {
        QApplication::beep();
        return;
    }
    tableUndo_->Record(QStringLiteral("вставка строки"), [&] {
        zumir::InsertTableRow(Document(), Document().RowTypes(), Document().Image(), row);
    });
}

void TForm1::RemoveRowsActionExecute() {
    StringGrid1->FinishEdit();
    const QRect range = StringGrid1->MarkedRange();
    if (!zumir::CanRemoveTableRows(Document(), range.top(), range.bottom())) {
        QApplication::beep();
        return;
    }
    tableUndo_->Record(QStringLiteral("удаление строк"), [&] {
        zumir::RemoveTableRows(Document(), Document().RowTypes(), Document().Image(), range.top(),
                               range.bottom());
    });
}

void TForm1::StringGrid1DeleteCells() {
    // Only names may be empty: an empty address or line could not be written.
    const QRect range = StringGrid1->MarkedRange();
    if (range.top() < 1 || range.left() <= zumir::kLineColumn) {
        QApplication::beep();
        return;
    }
    tableUndo_->Record(QStringLiteral("очистка имён"), [&] {
        for (int row = range.top(); row <= range.bottom(); ++row)
            Document().Cells().SetText(zumir::kNameColumn, row, QString());
    });
}

void TForm1::UpdateEditCommands() {
    const QRect range = StringGrid1->MarkedRange();
    const bool onCell = StringGrid1->Row() >= 1 && StringGrid1->Col() >= zumir::kTypeColumn;
    CutAction->setEnabled(onCell && range.top() >= 1 && range.left() > zumir::kLineColumn);
    CopyAction->setEnabled(onCell);
    PasteAction->setEnabled(onCell && !QGuiApplication::clipboard()->text().isEmpty());
    InsertRowAction->setEnabled(zumir::CanInsertTableRow(Document(), StringGrid1->Row()));
    RemoveRowsAction->setEnabled(
        zumir::CanRemoveTableRows(Document(), range.top(), range.bottom()));
    CompareConsoleAction->setEnabled(Port().PortIsOpen() && state_.ConsoleRead.has_value());
}

void TForm1::CompareConsoleActionExecute() {
    StringGrid1->FinishEdit();
    if (!Port().PortIsOpen() || !state_.ConsoleRead) {
        QApplication::beep();
        return;
    }
    // What "Записать" would send and show: a faulty cell ends it with its box, as there.
    EncodeWindow(EncodeFor::Console);
    const std::vector<zumir::DiffChange> changes = zumir::DiffChanges(
        {*state_.ConsoleRead, true}, {Document().Image(), true}, zumir::DiffScope::Console);
    zumir::ShowDifferences(this, QStringLiteral("Сравнение с пультом"),
                           QStringLiteral("Пульт → таблица"), changes,
                           [this](const zumir::DiffChange& change) { ShowChangedField(change); });
}

void TForm1::ShowChangedField(const zumir::DiffChange& change) {
    // The fields as the differences name them.
    if (change.row == 0) {
        QWidget* field = nullptr;
        if (change.field == QStringLiteral("Количество адресов"))
            field = SpinEdit1;
        else if (change.field == QStringLiteral("Количество кнопок"))
            field = Edit1;
        else if (change.field == QStringLiteral("Данный пульт 2-й"))
            field = CheckBox1;
        else if (change.field == QStringLiteral("Наличие 2-ого пульта"))
            field = CheckBox2;
        if (field)
            field->setFocus(Qt::OtherFocusReason);
        return;
    }
    int col = zumir::kNameColumn;
    if (change.field == QStringLiteral("Тип"))
        col = zumir::kTypeColumn;
    else if (change.field == QStringLiteral("Адрес"))
        col = zumir::kAddressColumn;
    else if (change.field == QStringLiteral("Линия"))
        col = zumir::kLineColumn;
    // A row the table no longer shows (dropped by a smaller count) has no cell to show.
    StringGrid1->ShowCell(col, change.row);
}

void TForm1::ShowTableMenu(const QPoint& globalPos) {
    UpdateEditCommands();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("TableMenu"));
    menu.addAction(UndoAction);
    menu.addAction(RedoAction);
    menu.addSeparator();
    menu.addAction(CutAction);
    menu.addAction(CopyAction);
    menu.addAction(PasteAction);
    menu.addSeparator();
    menu.addAction(InsertRowAction);
    menu.addAction(RemoveRowsAction);
    menu.addSeparator();
    menu.addAction(FindAction);
    menu.addAction(PrintAction);
    menu.addSeparator();
    menu.addAction(CompareFileAction);
    menu.addAction(CompareConsoleAction);
    menu.addSeparator();
    menu.addAction(HistoryAction);
    menu.exec(globalPos);
    // The shortcuts act whenever they are pressed; a command that cannot act says so itself.
    for (QAction* action : {CutAction, CopyAction, PasteAction, InsertRowAction, RemoveRowsAction})
        action->setEnabled(true);
}
