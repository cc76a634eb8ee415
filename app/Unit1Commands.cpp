// The window's commands beyond the design: find (Ctrl+F), print (Ctrl+P), the two file buttons'
// keys (Ctrl+O, Ctrl+S), the help window (F1) and a file dropped on the window.
#include "app/FindBar.h"
#include "app/HandlerGuard.h"
#include "app/SpinEdit.h"
#include "app/StringGrid.h"
#include "app/TablePrinter.h"
#include "app/Unit1.h"
#include "app/WindowKeys.h"
#include "link/SerialPort.h"
#include "model/PrintedTable.h"
#include "model/RunState.h"
#include "platform/Regional.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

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
    // While the find bar has the keyboard, the cell it found shows as the current cell does.
    StringGrid1->SetKeyboardCompanion(findBar_);

    OpenAction = new QAction(QStringLiteral("Загрузить из файла"), this);
    OpenAction->setObjectName(QStringLiteral("OpenAction"));
    OpenAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    SaveAction = new QAction(QStringLiteral("Записать в файл"), this);
    SaveAction->setObjectName(QStringLiteral("SaveAction"));
    SaveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    HelpAction = new QAction(QStringLiteral("Справка"), this);
    HelpAction->setObjectName(QStringLiteral("HelpAction"));
    HelpAction->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(OpenAction);
    addAction(SaveAction);
    addAction(HelpAction);

    connect(FindAction, &QAction::triggered, this, Command(&TForm1::FindActionExecute));
    connect(PrintAction, &QAction::triggered, this, Command(&TForm1::PrintActionExecute));
    // The buttons' own commands: an open cell editor is finished first, as a click on the button
    // finishes it by taking the keyboard.
    connect(OpenAction, &QAction::triggered, this, [this] {
        StringGrid1->FinishEdit();
        RunCommand([this] { Button3Click(); });
    });
    connect(SaveAction, &QAction::triggered, this, [this] {
        StringGrid1->FinishEdit();
        RunCommand([this] { Button4Click(); });
    });
    connect(HelpAction, &QAction::triggered, this, Command(&TForm1::HelpActionExecute));
}

void TForm1::HelpActionExecute() {
    QDialog help(this);
    help.setObjectName(QStringLiteral("HelpWindow"));
    help.setWindowTitle(QStringLiteral("Команды и клавиши окна"));
    auto* layout = new QVBoxLayout(&help);
    auto* list = new QLabel(zumir::WindowKeysHtml(), &help);
    list->setObjectName(QStringLiteral("HelpText"));
    list->setTextFormat(Qt::RichText);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &help);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    connect(buttons, &QDialogButtonBox::rejected, &help, &QDialog::reject);
    layout->addWidget(buttons);
    help.exec();
}

void TForm1::LoadDroppedFile(const QString& path) {
    // Dropped by mistake over edits not yet kept, a file would replace them unasked.
    if (HasUnsavedEdits() && !OfferToSaveEdits())
        return;
    LoadSettingsFromPath(path);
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
    printer_->Print(this, html, fileName_.isEmpty() ? kPrintCaption : fileName_,
                    zumir::ProposedPrintFile(QDir::currentPath(), fileName_,
                                             QDate::currentDate().toString(Qt::ISODate)));
}
