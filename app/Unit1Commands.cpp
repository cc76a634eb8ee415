// The table's commands beyond the design: find (Ctrl+F) and print (Ctrl+P).
#include "app/FindBar.h"
#include "app/HandlerGuard.h"
#include "app/SpinEdit.h"
#include "app/StringGrid.h"
#include "app/TablePrinter.h"
#include "app/Unit1.h"
#include "link/SerialPort.h"
#include "model/PrintedTable.h"
#include "model/RunState.h"
#include "platform/Regional.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>

namespace {

const QString kPrintCaption = QStringLiteral("Настройка пульта ЗУМИР V 1.3");

} // namespace

void TForm1::CreateTableCommands() {
    zumir::FindBar::Table table;
    table.cells = &Document().CellTexts();
    table.shownRows = [this] { return StringGrid1->RowCount() - 1; };
    table.current = [this] { return zumir::CellPosition{StringGrid1->Col(), StringGrid1->Row()}; };
    table.makeCurrent = [this](zumir::CellPosition cell) {
        return StringGrid1->ShowCell(cell.col, cell.row);
    };
    findBar_ = new zumir::FindBar(std::move(table), StringGrid1, this);
    findBar_->setObjectName(QStringLiteral("FindBar1"));

    // On the window, so that the shortcuts work wherever the keyboard is in it.
    FindAction = new QAction(QStringLiteral("Найти…"), this);
    FindAction->setObjectName(QStringLiteral("FindAction"));
    FindAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    PrintAction = new QAction(QStringLiteral("Печать…"), this);
    PrintAction->setObjectName(QStringLiteral("PrintAction"));
    PrintAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    addAction(FindAction);
    addAction(PrintAction);
    printer_ = std::make_unique<zumir::TablePrinter>();

    connect(FindAction, &QAction::triggered, this, Command(&TForm1::FindActionExecute));
    connect(PrintAction, &QAction::triggered, this, Command(&TForm1::PrintActionExecute));
}

void TForm1::FindActionExecute() {
    findBar_->Open();
}

void TForm1::PrintActionExecute() {
    zumir::PrintedTableHeading heading;
    heading.title = kPrintCaption;
    if (const int number = Port().HeldPortNumber(); number > 0)
        heading.port = QStringLiteral("COM%1").arg(number);
    heading.fileName = fileName_;
    heading.date = zumir::DateText() + u' ' + zumir::TimeText();
    const zumir::ConfigDocument& document = Document();
    heading.addressCount = document.AddressCountValue();
    heading.buttonCount = document.ButtonCountText();
    heading.thisConsoleSecond = document.ThisConsoleSecondChecked();
    heading.secondConsolePresent = document.SecondConsolePresentChecked();
    const QString html =
        zumir::PrintedTableHtml(heading, document.CellTexts(), document.RowTypes());
    printer_->Print(this, html, fileName_.isEmpty() ? kPrintCaption : fileName_);
}
