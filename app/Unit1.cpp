#include "app/Unit1.h"

#include "app/AppSetup.h"
#include "app/ExchangeRunner.h"
#include "app/HandlerGuard.h"
#include "app/MemoLogView.h"
#include "app/PortList.h"
#include "app/ScreenFit.h"
#include "app/SettingsDialog.h"
#include "app/SpinEdit.h"
#include "app/StringGrid.h"
#include "app/TablePrinter.h"
#include "app/TableUndo.h"
#include "app/WindowPlace.h"
#include "files/ReadBackup.h"
#include "files/SettingsFile.h"
#include "link/ConsoleExchange.h"
#include "link/ConsoleSession.h"
#include "link/SerialPort.h"
#include "log/EventLog.h"
#include "model/AddressTable.h"
#include "model/ImageConversions.h"
#include "model/NameCharacters.h"
#include "model/RunState.h"
#include "platform/AnsiCodePage.h"
#include "platform/DesktopHabits.h"
#include "platform/Sleep.h"
#include "platform/StateFolder.h"
#include "platform/SystemErrorText.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

template <class Control>
Control* Place(Control* control, int left, int top, int width, int height) {
    control->setGeometry(left, top, width, height);
    return control;
}

// A label or check box placed at its designed spot, as wide and as high as its text needs in the
// font it has here (Tahoma's metrics differ between systems and font engines), never smaller
// than designed.
template <class Control>
Control* PlaceText(Control* control, int left, int top, int width, int height) {
    const QSize needed = control->sizeHint();
    control->setGeometry(left, top, std::max(width, needed.width()),
                         std::max(height, needed.height()));
    return control;
}

QFont FontOfHeight(const QFont& base, int points) {
    QFont font = base;
    font.setPointSize(points);
    return font;
}

// How often a close requested from outside looks again whether the window is free to close.
constexpr int kCloseRetryMs = 20;

const QString kWindowCaption = QStringLiteral("Настройка пульта ЗУМИР V 1.3");

// The one local file a drag brings, when it is a settings file or a CSV table by its name; null
// otherwise (several files, a text, a link to a web page).
QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().first().isLocalFile())
        return {};
    const QString path = data->urls().first().toLocalFile();
    const bool named = path.endsWith(QLatin1String(".zmr"), Qt::CaseInsensitive) ||
                       path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    return named ? path : QString();
}

// Takes the drags and drops of files over any control of the form (the log's view and the text
// fields would otherwise take a file's name as text), for the form.
class FileDropFilter : public QObject {
public:
    explicit FileDropFilter(TForm1& form) : QObject(&form), form_(form), later_(new QTimer(this)) {
        form.setAcceptDrops(true);
        later_->setSingleShot(true);
        later_->setInterval(0);
        connect(later_, &QTimer::timeout, this, [this] { form_.DropReport(dropped_); });
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || (widget != &form_ && !form_.isAncestorOf(widget)))
            return false;
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = DroppedFile(drop->mimeData());
        // Anything else (a text dragged into a field) is the control's own business.
        if (path.isNull())
            return false;
        // Not while a box or dialog holds the window, nor during an exchange.
        if (form_.ExchangeRunning() || QApplication::activeModalWidget()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The load runs once the drop is over, so that the question and the error box do not
        // hold the program the file came from.
        if (type == QEvent::Drop) {
            dropped_ = path;
            later_->start();
        }
        return true;
    }

private:
    TForm1& form_;
    // Runs the load of the file dropped last once the drop has ended.
    QTimer* later_;
    QString dropped_;
};

} // namespace

TForm1::TForm1(zumir::RunState& state, zumir::SerialSystem& serial, QWidget* parent)
    : QWidget(parent), state_(state),
      session_(std::make_unique<zumir::ConsoleSession>(
          serial, [this](const zumir::ExchangeLogLine& line) { sessionLines_.push_back(line); })) {
    setWindowTitle(kWindowCaption);
    setWindowIcon(zumir::ProgramIcon());
    resize(592, 661);
    // Before the controls, which take it over; Edit1 and SpinEdit1 derive theirs from it.
    setFont(zumir::WindowFont());
    titleTimer_ = new QTimer(this);
    titleTimer_->setSingleShot(true);
    titleTimer_->setInterval(0);
    connect(titleTimer_, &QTimer::timeout, this, &TForm1::ShowTitle);
    CreateControls();
    exchange_ = std::make_unique<zumir::ExchangeRunner>(*this, *ProgressBar1, session_->Port());
    ConnectHandlers();
    CreateTableCommands();
    CreateEditCommands();
    CreateHistoryCommand();
    // A larger window gives its room to the table and the log; every other control keeps its
    // designed place.
    auto* growth = new zumir::WindowGrowth(this);
    growth->Grow(StringGrid1, Qt::Horizontal | Qt::Vertical);
    growth->Grow(Memo1, Qt::Vertical);
    new FileDropFilter(*this);
    // On a screen too small for the designed size the content scrolls; elsewhere nothing changes.
    new zumir::ScreenFit(this);
    // Where the window was at the last close, on a screen that is still there.
    zumir::RestoreWindowPlace(this, size());
    zumir::RunHandler(this, [this] { FormCreate(); });
    // Edits made from here on are the operator's.
    MarkContentKept();
    ShowTitle();
}

void TForm1::DropReport(const QString& path) {
    RunCommand([this, &path] { LoadDroppedFile(path); });
}

TForm1::~TForm1() {
    // The grid goes first: its reports reach the undo history, a member that goes before the
    // child widgets.
    delete StringGrid1;
    StringGrid1 = nullptr;
}

zumir::EventLog& TForm1::Log() {
    return *log_;
}

zumir::ConsolePort& TForm1::Port() {
    return session_->Port();
}

bool TForm1::ExchangeRunning() const {
    return exchange_->Running();
}

void TForm1::CreateControls() {
    // Controls keep their designed place and size: nothing is laid out. A window larger than
    // designed gives its room to the table and the log alone (WindowGrowth, in the constructor).
    Memo1 = Place(new QPlainTextEdit(this), 8, 516, 185, 129);
    // Read-only, wrapping, vertical scroll bar only: set up by the view it becomes.
    memoLog_ = std::make_unique<zumir::MemoLogView>(Memo1);
    log_ = std::make_unique<zumir::EventLog>(*memoLog_);

    CheckBox1 =
        PlaceText(new QCheckBox(QStringLiteral("Данный пульт 2-й"), this), 16, 375, 137, 17);
    CheckBox1->setToolTip(QStringLiteral(
        "Установить, если данный пульт будет использоваться в качастве дублирующего"));
    CheckBox1->setVisible(false);

    Edit1 = Place(new QLineEdit(QStringLiteral("--"), this), 26, 333, 41, 31);
    Edit1->setReadOnly(true);
    Edit1->setFont(FontOfHeight(font(), 14));

    Label1 = PlaceText(new QLabel(QStringLiteral("Количество кнопок"), this), 26, 314, 99, 13);

    SpinEdit1 = Place(new zumir::SpinEdit(this), 24, 275, 121, 33);
    SpinEdit1->setFont(FontOfHeight(font(), 14));

    Label2 = PlaceText(new QLabel(QStringLiteral("Количество адресов"), this), 24, 256, 105, 13);

    CheckBox2 =
        PlaceText(new QCheckBox(QStringLiteral("Наличие 2-ого пульта"), this), 16, 398, 137, 17);
    CheckBox2->setToolTip(QStringLiteral("Устанавливать, если с системе будет дублирующий пульт"));

    StringGrid1 = Place(new zumir::StringGrid(Document().Cells(), this), 199, 8, 386, 637);
    StringGrid1->SetColWidths({64, 117, 43, 40, 90});

    Button1 = Place(new QPushButton(QStringLiteral("Записать"), this), 24, 192, 75, 25);
    CheckBoxVerify =
        PlaceText(new QCheckBox(QStringLiteral("Проверять запись"), this), 24, 222, 150, 17);
    CheckBoxVerify->setToolTip(
        QStringLiteral("После записи прочитать пульт и сравнить с тем, что записано"));
    CheckBoxVerify->setChecked(zumir::RememberedCheck());
    connect(CheckBoxVerify, &QCheckBox::toggled, this, [](bool on) { zumir::RememberCheck(on); });
    // Kept from the window's design, hidden and never shown: its command (a settings file to a
    // duplicate console) cannot be reached, and its hint names a file nothing writes. The design's
    // controls stay complete under their names, so it stays too.
    Button2 = Place(new QPushButton(QStringLiteral("Загрузить настройки"), this), 18, 424, 153, 25);
    Button2->setToolTip(QStringLiteral(
        "В дублирующий пульт будут загружены предыдущие настройки которые были загружены в "
        "предыдущий ( главный ) пульт. Они храняться на диске в файле backup.zmr   "));
    Button2->setVisible(false);

    // The system's own file dialogs where users know them (Windows), else the toolkit's, which
    // look and behave alike on every desktop.
    for (QFileDialog** dialog : {&OpenDialog1, &SaveDialog1}) {
        *dialog = new QFileDialog(this);
        (*dialog)->setOption(QFileDialog::DontUseNativeDialog, !zumir::UsesSystemFileDialogs());
        (*dialog)->setNameFilters({zumir::kSettingsFileFilter, zumir::kCsvTableFilter});
    }
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    // An existing file is replaced only after the toolkit's question ("Нет" returns to the dialog).

    Button3 = Place(new QPushButton(QStringLiteral("Загрузить из файла"), this), 16, 453, 153, 25);
    Button4 = Place(new QPushButton(QStringLiteral("Записать в файл"), this), 18, 484, 151, 25);

    ProgressBar1 = Place(new QProgressBar(this), 24, 223, 150, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    ComboBox1 = Place(new QComboBox(this), 16, 8, 145, 21);
    ComboBox1->setEditable(true);
    // Typed text never becomes an item of the list, and typing leaves no item chosen: the port
    // connected is never one the box no longer shows. Enter on the name of an item chooses it.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (ComboBox1->currentIndex() < 0)
            return;
        QLineEdit* edit = ComboBox1->lineEdit();
        const int cursor = edit->cursorPosition();
        ComboBox1->setCurrentIndex(-1);
        edit->setText(text);
        edit->setCursorPosition(cursor);
    });
    for (int n = 1; n <= 30; ++n)
        ComboBox1->addItem(QStringLiteral("COM%1").arg(n));
    ComboBox1->addItem(QString());
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QStringLiteral("COM порт не выбран"));
    portList_ = new zumir::PortList(*ComboBox1, session_->Port());

    Button5 = Place(new QPushButton(QStringLiteral("Подключить"), this), 16, 40, 75, 25);
    Button6 = Place(new QPushButton(QStringLiteral("Отключить"), this), 16, 80, 75, 25);

    SiteLabel = PlaceText(new QLabel(QStringLiteral("Объект"), this), 16, 118, 36, 13);
    SiteBox = Place(new QComboBox(this), 16, 134, 161, 21);
    SiteBox->setEditable(true);
    // A typed site becomes an item once its journal has a record, not on Enter.
    SiteBox->setInsertPolicy(QComboBox::NoInsert);
    SiteBox->lineEdit()->setPlaceholderText(QStringLiteral("без объекта"));
    SiteLabel->setBuddy(SiteBox);

    // Named as in the design, for tests and for finding them by name.
    const std::pair<QObject*, const char*> names[] = {{Memo1, "Memo1"},
                                                      {CheckBox1, "CheckBox1"},
                                                      {Edit1, "Edit1"},
                                                      {Label1, "Label1"},
                                                      {SpinEdit1, "SpinEdit1"},
                                                      {Label2, "Label2"},
                                                      {CheckBox2, "CheckBox2"},
                                                      {StringGrid1, "StringGrid1"},
                                                      {Button1, "Button1"},
                                                      {CheckBoxVerify, "CheckBoxVerify"},
                                                      {Button2, "Button2"},
                                                      {OpenDialog1, "OpenDialog1"},
                                                      {SaveDialog1, "SaveDialog1"},
                                                      {Button3, "Button3"},
                                                      {Button4, "Button4"},
                                                      {ProgressBar1, "ProgressBar1"},
                                                      {ComboBox1, "ComboBox1"},
                                                      {Button5, "Button5"},
                                                      {Button6, "Button6"},
                                                      {SiteLabel, "SiteLabel"},
                                                      {SiteBox, "SiteBox"}};
    for (const auto& [control, name] : names)
        control->setObjectName(QLatin1String(name));

    // Keyboard order of the design, tab 0 first.
    const QList<QWidget*> tabOrder = {
        Memo1,   CheckBox1, Edit1,   SpinEdit1,    CheckBox2, StringGrid1, Button1, CheckBoxVerify,
        Button2, Button3,   Button4, ProgressBar1, ComboBox1, Button5,     Button6, SiteBox};
    for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
}

void TForm1::ShowTitle() {
    titleTimer_->stop();
    QString title = kWindowCaption;
    if (const int number = session_->Port().HeldPortNumber(); number > 0)
        title += QStringLiteral(" — COM%1").arg(number);
    if (!fileName_.isEmpty())
        title += QStringLiteral(" — ") + fileName_;
    if (!tableUndo_->FollowKept(!HasUnsavedEdits()))
        title += u'*';
    setWindowTitle(title);
}

void TForm1::ScheduleTitle() {
    if (!titleTimer_->isActive())
        titleTimer_->start();
}

void TForm1::RunCommand(const std::function<void()>& command) {
    if (exchange_->Running())
        return;
    zumir::RunHandler(this, command);
    ShowTitle();
}

std::function<void()> TForm1::Command(void (TForm1::*handler)()) {
    return [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); };
}

void TForm1::ConnectHandlers() {
    // The commands are what opens and closes the port: after each, the title names the port
    // "Записать" would write to, and the file the table came from. All of them pass the one
    // command door (Command), which lets none start while an exchange runs.
    connect(Button1, &QPushButton::clicked, this, Command(&TForm1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, Command(&TForm1::Button2Click));
    connect(Button3, &QPushButton::clicked, this, Command(&TForm1::Button3Click));
    connect(Button4, &QPushButton::clicked, this, Command(&TForm1::Button4Click));
    connect(Button5, &QPushButton::clicked, this, Command(&TForm1::Button5Click));
    connect(Button6, &QPushButton::clicked, this, Command(&TForm1::Button6Click));
    connect(StringGrid1, &zumir::StringGrid::DblClickReport, this,
            Command(&TForm1::StringGrid1DblClick));
    connect(StringGrid1, &zumir::StringGrid::SelectCellReport, this,
            [this](int col, int row, bool* canSelect) {
                zumir::RunHandler(this, [&] { StringGrid1SelectCell(col, row, *canSelect); });
            });
    connect(StringGrid1, &zumir::StringGrid::KeyPressReport, this,
            [this](QChar* key) { zumir::RunHandler(this, [&] { StringGrid1KeyPress(*key); }); });
    // The count field, the button count and the two boxes are views of the document: what the
    // operator changes goes to it, and each change it reports is shown. A changed count is the
    // count field's change report.
    zumir::ConfigDocument& document = Document();
    connect(SpinEdit1, &zumir::SpinEdit::ChangeReport, this,
            [this] { Document().SetTypedAddressCount(SpinEdit1->Text()); });
    connect(&document, &zumir::ConfigDocument::AddressCountChanged, this,
            [this](const QString& text) {
                if (SpinEdit1->Text() != text)
                    SpinEdit1->SetValue(zumir::AddressCountFromText(text));
                RunCommand([this] { SpinEdit1Change(); });
            });
    connect(Edit1, &QLineEdit::textChanged, &document, &zumir::ConfigDocument::SetButtonCountText);
    connect(&document, &zumir::ConfigDocument::ButtonCountChanged, Edit1, &QLineEdit::setText);
    connect(CheckBox1, &QCheckBox::toggled, &document,
            &zumir::ConfigDocument::SetThisConsoleSecondChecked);
    connect(&document, &zumir::ConfigDocument::ThisConsoleSecondChanged, CheckBox1,
            &QCheckBox::setChecked);
    connect(CheckBox2, &QCheckBox::toggled, &document,
            &zumir::ConfigDocument::SetSecondConsolePresentChecked);
    connect(&document, &zumir::ConfigDocument::SecondConsolePresentChanged, CheckBox2,
            &QCheckBox::setChecked);
    connect(&document, &zumir::ConfigDocument::EditingOptionSet, StringGrid1,
            &zumir::StringGrid::SetEditingOption);
    connect(&document, &zumir::ConfigDocument::RowTypesChanged, StringGrid1,
            &zumir::StringGrid::Redraw);
    // Edits reach the title's "*" as they are made.
    const zumir::AddressTableModel* cells = &document.Cells();
    connect(cells, &QAbstractItemModel::dataChanged, this, [this] { ScheduleTitle(); });
    connect(cells, &QAbstractItemModel::rowsInserted, this, [this] { ScheduleTitle(); });
    connect(cells, &QAbstractItemModel::rowsRemoved, this, [this] { ScheduleTitle(); });
    for (QCheckBox* box : {CheckBox1, CheckBox2})
        connect(box, &QCheckBox::toggled, this, [this] { ScheduleTitle(); });
    // A paste into a name that the name cannot take whole says so in the log.
    connect(StringGrid1, &zumir::StringGrid::NamePasteRefused, this,
            [this](int row, const QString& character) {
                log_->LogLine(QStringLiteral("Имя в строке %1 не изменено: в вставленном тексте "
                                             "символ %2")
                                  .arg(row)
                                  .arg(zumir::UnstorableNameCharacterText(character)));
            });
    connect(StringGrid1, &zumir::StringGrid::NamePasteShortened, this,
            [this](int row, const QString& text) {
                log_->LogLine(
                    QStringLiteral("Вставленное имя в строке %1 сокращено до %2 символов: «%3»")
                        .arg(row)
                        .arg(zumir::kNameLimit)
                        .arg(text));
            });
}

void TForm1::FormCreate() {
    // The window is built whatever the log file does: an earlier file that cannot be had is
    // reported once the rest of the start is done, and the log keeps its lines until it can.
    std::optional<zumir::Error> logFault;
    try {
        log_->OpenLog();
    } catch (const zumir::Error& error) {
        logFault = error;
    }
    // A log that takes no line (a folder of that name, a full disk, a folder that takes no file)
    // is said at once, not only when the close cannot save it; its lines stay in the view and are
    // tried again.
    if (const int error = log_->UnwrittenError(); error != 0 && !logFault)
        log_->LogLine(
            QStringLiteral("Журнал не записывается в файл %1: %2")
                .arg(QDir::toNativeSeparators(log_->FilePath()), zumir::SystemErrorText(error)));
    // What saves and backups killed in this folder left, as the log's own temporaries are.
    zumir::RemoveStaleSaveTemporaries(QDir::currentPath());
    zumir::RemoveStaleSaveTemporaries(QDir::current().filePath(zumir::kBackupFolderName));
    ProbePorts();
    ResetTable();
    if (logFault)
        throw *logFault;
}

void TForm1::MarkContentKept() {
    kept_ = Document().Content();
    tableUndo_->MarkClean();
    ScheduleTitle();
}

void TForm1::EncodeWindow(EncodeFor target) {
    try {
        if (target == EncodeFor::File)
            zumir::EncodeImageForFile(Document().Image(), Document().RowTypes(), Document());
        else
            zumir::EncodeImage(Document().Image(), Document().RowTypes(), Document());
    } catch (const zumir::CellError& error) {
        const int col = error.Col();
        const int row = error.Row();
        throw zumir::ErrorThen(error.Message(),
                               [this, col, row] { StringGrid1->ShowCell(col, row); });
    }
}

bool TForm1::HasUnsavedEdits() {
    return !Document().Content().KeepsSameAs(kept_);
}

bool TForm1::OfferToSaveEdits() {
    QMessageBox question(QMessageBox::Question, zumir::kProgramTitle,
                         QStringLiteral("Сохранить изменения в файл?"),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    // With mnemonics: Alt with the letter, or the letter alone while the box has the keyboard.
    question.button(QMessageBox::Yes)->setText(QStringLiteral("&Да"));
    question.button(QMessageBox::No)->setText(QStringLiteral("&Нет"));
    question.button(QMessageBox::Cancel)->setText(QStringLiteral("&Отмена"));
    question.setDefaultButton(QMessageBox::Yes);
    question.setEscapeButton(QMessageBox::Cancel);
    switch (question.exec()) {
    case QMessageBox::Yes:
        // A cancelled or failed save keeps the window open, edits and all.
        return SaveConfigurationToFile();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

bool TForm1::FormCloseQuery() {
    if (HasUnsavedEdits() && !OfferToSaveEdits())
        return false;
    // The exit word is kept as Windows-1251 bytes and turned into text through the code page.
    log_->LogEvent(zumir::FromAnsi(QByteArray(">>\xC2\xDB\xD5\xCE\xC4")));
    // Half a second without answering between the exit line and the save: the close as the
    // window was designed, which operators know (the window stays a moment, then goes). Nothing
    // here needs the pause any more, as every line is in the file once it is logged, but it is
    // part of the close as designed and tests pin it; it costs a close no more than that.
    zumir::Sleep(500);
    try {
        log_->SaveLog();
    } catch (const zumir::Error& error) {
        // "ОК" keeps the window open for another try; the second button is the way out that
        // loses no line.
        throw zumir::ErrorWithChoice(error.Message(), QStringLiteral("Закрыть"),
                                     [this] { CloseWithLogCopy(); });
    }
    return true;
}

void TForm1::CloseWithLogCopy() {
    // The way out always closes: the user's state folder, else a new file of its own in the
    // system's temporary folder (shared, so no folder is made there), else the lines are lost.
    const QString stateFolder = zumir::ProgramStateFolder();
    const QString temporaryFolder = zumir::SystemTemporaryFolder();
    QString path;
    try {
        path = log_->SaveCopy(stateFolder);
    } catch (const zumir::Error&) {
        try {
            path = log_->SaveCopy(temporaryFolder, QStringLiteral("zumir-log_"));
        } catch (const zumir::Error&) {
        }
    }
    closeWithLogCopy_ = true;
    if (path.isEmpty()) {
        zumir::ShowMessageBox(
            this, QStringLiteral("Журнал не удалось записать ни в файл \"log.txt\", ни в папку "
                                 "\"%1\", ни в папку \"%2\". Строки этого запуска потеряны.")
                      .arg(stateFolder, temporaryFolder));
        return;
    }
    zumir::ShowMessageBox(this, QStringLiteral("Журнал не удалось записать в файл \"log.txt\". "
                                               "Весь журнал сохранён в файле \"%1\".")
                                    .arg(path));
}

void TForm1::CloseOnRequest() {
    // Whatever holds the window now ends first: the exchange through the port's cancel, a box or
    // dialog as its Escape would end it. Then the close runs from the window's own loop.
    const QWidget* modal = QApplication::activeModalWidget();
    if (exchange_->Running() || modal) {
        if (exchange_->Running())
            session_->Port().Cancel();
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
        else if (QWidget* other = QApplication::activeModalWidget(); other && other != this)
            other->close();
        if (!closeRetry_) {
            closeRetry_ = new QTimer(this);
            closeRetry_->setSingleShot(true);
            connect(closeRetry_, &QTimer::timeout, this, &TForm1::CloseOnRequest);
        }
        closeRetry_->start(kCloseRetryMs);
        return;
    }
    closingOnRequest_ = true;
    close();
    // A handler still under way below this call may open a box after the close (a failed load,
    // say): it is dismissed as it comes, and the program ends once its own loop runs.
    auto* ending = new QTimer(QCoreApplication::instance());
    QObject::connect(ending, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
        QCoreApplication::exit(0);
    });
    ending->start(kCloseRetryMs);
}

void TForm1::CloseWithoutQuestions() {
    log_->LogEvent(zumir::FromAnsi(QByteArray(">>\xC2\xDB\xD5\xCE\xC4")));
    try {
        log_->SaveLog();
    } catch (const zumir::Error&) {
        // Nobody is there to answer a box: the whole log goes where a later run can find it.
        try {
            log_->SaveCopy(zumir::ProgramStateFolder());
        } catch (const zumir::Error&) {
            // Nothing more can be done for the log on the way out.
        }
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (closingOnRequest_ && !exchange_->Running()) {
        zumir::KeepWindowPlace(this);
        CloseWithoutQuestions();
        // The port's exclusive mode ends with its close, before the process does.
        session_->Close();
        event->accept();
        return;
    }
    if (exchange_->Running()) {
        event->ignore();
        return;
    }
    bool canClose = false;
    zumir::RunHandler(this, [&] { canClose = FormCloseQuery(); });
    if (canClose || closeWithLogCopy_) {
        zumir::KeepWindowPlace(this);
        event->accept();
    } else
        event->ignore();
}
