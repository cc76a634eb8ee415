#pragma once
// The main window: every control of the design as a member under its name, and the handlers.
#include "link/ExchangeLogLines.h"
#include "model/ConfigDocument.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace zumir {
struct JournalRecord;
struct SiteWork;
class EventLog;
class FindBar;
class ConsolePort;
class ConsoleSession;
class ExchangeRunner;
class LogView;
class PortList;
class SerialSystem;
struct RunState;
class SpinEdit;
class StringGrid;
class TablePrinter;
class TableUndo;
struct DiffChange;
} // namespace zumir

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the controls from the design and runs the start-up sequence; the window is not yet
    // shown. The run's state and the serial system outlive the window.
    TForm1(zumir::RunState& state, zumir::SerialSystem& serial, QWidget* parent = nullptr);
    ~TForm1() override;

    // The configuration and selection record this window works on.
    zumir::RunState& State() { return state_; }
    // The configuration the window shows: SpinEdit1, Edit1, CheckBox1, CheckBox2 and StringGrid1
    // (through its cells' model) are its views, and the table's rules act on it.
    zumir::ConfigDocument& Document();
    // The event log over Memo1.
    zumir::EventLog& Log();
    // The console port the window holds.
    zumir::ConsolePort& Port();
    // Whether an exchange with the console is under way (the window's commands wait for it).
    bool ExchangeRunning() const;

    // The components, in the order of the design.
    QPlainTextEdit* Memo1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label1 = nullptr;
    zumir::SpinEdit* SpinEdit1 = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    zumir::StringGrid* StringGrid1 = nullptr;
    QPushButton* Button1 = nullptr;
    // "Проверять запись" beside "Записать": the write is read back and compared.
    QCheckBox* CheckBoxVerify = nullptr;
    QPushButton* Button2 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    // "Объект": the site whose folder of the archive and journal keep this window's reads and
    // writes; an editable list of the archive's sites, empty for none.
    QLabel* SiteLabel = nullptr;
    QComboBox* SiteBox = nullptr;

    // The table's commands beyond the design, each with its shortcut on the window: the find bar
    // under the table (Ctrl+F) and the printed table (Ctrl+P).
    QAction* FindAction = nullptr;
    QAction* PrintAction = nullptr;
    // The history window of the site in "Объект" (Ctrl+H), in the table's context menu.
    QAction* HistoryAction = nullptr;
    // The desktop's habits on the window: Ctrl+O is "Загрузить из файла", Ctrl+S "Записать в
    // файл", F1 the help window with the window's commands and keys (app/WindowKeys).
    QAction* OpenAction = nullptr;
    QAction* SaveAction = nullptr;
    QAction* HelpAction = nullptr;
    // The table's editing commands: undo (Ctrl+Z) and redo (Ctrl+Y, Ctrl+Shift+Z) on the window;
    // cut (Ctrl+X), copy (Ctrl+C), paste (Ctrl+V), a row inserted above the current one (Ctrl++)
    // and the marked rows removed (Ctrl+-) while the table has the keyboard. All are in the table's
    // context menu.
    QAction* UndoAction = nullptr;
    QAction* RedoAction = nullptr;
    QAction* CutAction = nullptr;
    QAction* CopyAction = nullptr;
    QAction* PasteAction = nullptr;
    QAction* InsertRowAction = nullptr;
    QAction* RemoveRowsAction = nullptr;
    // The table compared, read-only, with a settings file or CSV table chosen in the open dialog,
    // and, while a port is open after a read, with the console as that read gave it. In the
    // table's context menu.
    QAction* CompareFileAction = nullptr;
    QAction* CompareConsoleAction = nullptr;

    // Handlers. Each runs through RunHandler, so an error that ends one shows the error box.
    void FormCreate();
    // The close sequence; returns the answer to "may the window close".
    bool FormCloseQuery();
    // A request from outside to end the program (a kill, the session's end): the exchange under
    // way is cancelled, open dialogs are dismissed, and the close sequence runs without
    // questions; a log that cannot be saved goes to the state folder.
    void CloseOnRequest();
    void SpinEdit1Change();
    void StringGrid1SelectCell(int ACol, int ARow, bool& CanSelect);
    void StringGrid1DblClick();
    void StringGrid1KeyPress(QChar& Key);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    // Loads the named file (a settings file, or a CSV table by its name) as Button3Click loads the
    // chosen one (the file given on the command line). True when the table now shows it.
    bool LoadSettingsFromPath(const QString& path);
    void Button4Click();
    void Button5Click();
    void Button6Click();
    // Opens the find bar under the table, or gives it the keyboard again.
    void FindActionExecute();
    // Prints the address table through the print dialog.
    void PrintActionExecute();
    // The history window of the site in "Объект" (Unit1History.cpp); without a site a message
    // says that there is none.
    void HistoryActionExecute();
    // The help window: the window's commands and keys.
    void HelpActionExecute();
    // A settings file or CSV table dropped on the window: after the question about unsaved
    // edits (when there are any), loaded as LoadSettingsFromPath loads it.
    void LoadDroppedFile(const QString& path);
    // A file dropped on the window, through the command door.
    void DropReport(const QString& path);
    void UndoActionExecute();
    void RedoActionExecute();
    // The marked range copied, then its names cleared as Delete clears them: one undo step.
    void CutActionExecute();
    // The marked range as tab-separated text on the clipboard.
    void CopyActionExecute();
    // The clipboard's block at the current cell, checked whole first (an error box names the
    // first faulty value, and nothing changes).
    void PasteActionExecute();
    void InsertRowActionExecute();
    void RemoveRowsActionExecute();
    // Delete: the marked names are cleared; addresses and lines are refused with the beep.
    void StringGrid1DeleteCells();
    // "Сравнить с файлом…": the file as the load would read it (its checks and error texts)
    // against the table; nothing of the table changes.
    void CompareFileActionExecute();
    // "Сравнить с пультом": the console's last read against what a write would send.
    void CompareConsoleActionExecute();
    // The field of a change made current: a cell of the table, or the count field, the button
    // count or a flag's check box given the keyboard.
    void ShowChangedField(const zumir::DiffChange& change);
    // The table's context menu at the point given (right click, or the menu key).
    void ShowTableMenu(const QPoint& globalPos);
    // The table's undo history.
    zumir::TableUndo& TableHistory() { return *tableUndo_; }

    // Operations of the window.
    void ResetTable();
    // "Записать" without its handler: encodes, writes to the console, checks the write by reading
    // it back when "Проверять запись" is on, and resets the table once it is in the console.
    void WriteConsole();
    void ConnectConsole();
    bool ReadConsole();
    // "Записать в файл" without its handler: encodes, asks for the file and writes it. True when
    // the file was written.
    bool SaveConfigurationToFile();
    // Whether the operator changed what a save would keep since the window was last read, loaded,
    // saved or written (or since the start).
    bool HasUnsavedEdits();
    // The start-up probe of the ports and what it tells the operator.
    void ProbePorts();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void ConnectHandlers();
    // The one door of the operator's commands: refused while an exchange with the console runs
    // (the input that would start one is dropped anyway; this holds off any other way in), run
    // under RunHandler, and the title refreshed after it, since a command may open or close the
    // port or change the file the table came from.
    void RunCommand(const std::function<void()>& command);
    // A slot that takes the handler through RunCommand.
    std::function<void()> Command(void (TForm1::*handler)());
    // FindAction, PrintAction, the find bar, and the desktop's own commands.
    void CreateTableCommands();
    // The editing commands and the undo history (Unit1Edit.cpp).
    void CreateEditCommands();
    // HistoryAction (Unit1History.cpp).
    void CreateHistoryCommand();
    // Enables the commands of the context menu that can act now.
    void UpdateEditCommands();
    // The caption, followed by " — COMn" while port n is held, then " — <file name>" of the file
    // last loaded or saved (until a read or write replaces the table), and "*" at the very end
    // while the window holds edits that were not kept.
    void ShowTitle();
    // ShowTitle once the events now pending are handled: edits come a cell at a time.
    void ScheduleTitle();

    enum class EncodeFor { Console, File };
    // Encodes the window into the image (for a file, with the button count shown). A faulty cell
    // ends the handler with its error box, after which the cell is current and has the keyboard.
    void EncodeWindow(EncodeFor target);
    // Keeps the image just read in the site's folder of the archive ("backups" without a site) as
    // a settings file, and with a site its record in the journal; a failure is logged, not
    // raised.
    void KeepReadBackup();
    // How a write with its check ended.
    enum class WriteEnd { Failed, Written, Verified, Differs, NotChecked };
    // The write exchange off this thread (none without a port), logged as it ended, then with
    // check its check by reading back in the same exchange; on failure the port is closed by
    // then, and after a table's write that succeeded too.
    WriteEnd SendImageReported(zumir::ExchangeReport::Step step, unsigned pauseMs, bool check);
    // Ends the handler with the error box of a check that failed or was not done (the table
    // stays as it is); nothing for any other end.
    void ThrowCheckFailure(WriteEnd end);
    // After a write to COM<portNumber> with a site: the image sent kept in the site's folder and
    // the write's record (with the changes against the console's configuration read before it)
    // in its journal; a failure is logged.
    void KeepWrittenImage(const zumir::ImageBytes& written, int portNumber,
                          const std::optional<zumir::ImageBytes>& before);
    // After a checked write to COM<portNumber> with a site: the check's outcome in the site's
    // journal, with the read back's file where one was kept.
    void JournalCheck(WriteEnd end, int portNumber);
    // The site typed in "Объект" (control codes as blanks, blanks around dropped), the archive's
    // root of the settings in the working folder of the moment, and the technician.
    zumir::SiteWork CurrentSiteWork() const;
    // Appends the record to the site's journal off this thread; a failure is logged.
    void JournalSiteEvent(const zumir::SiteWork& work, const zumir::JournalRecord& record);
    // Fills "Объект"'s list with the archive's sites, leaving the text typed as it is.
    void ShowSites();
    // Logs the lines the session's steps reported since the last call.
    void LogSessionLines();
    // What the window shows is kept now: read, loaded, saved or written.
    void MarkContentKept();
    // "Сохранить изменения в файл?" before a close; true when the close may go on.
    bool OfferToSaveEdits();

    // The way out of a close whose log cannot be saved: the whole log goes to a file in the
    // user's state folder, a message says where, and the window closes.
    void CloseWithLogCopy();

    // The close sequence without questions, for CloseOnRequest.
    void CloseWithoutQuestions();

    bool closeWithLogCopy_ = false;
    // Runs ShowTitle once the events now pending are handled.
    QTimer* titleTimer_ = nullptr;
    // The name (without folder) of the file last loaded or saved; empty for none.
    QString fileName_;
    bool closingOnRequest_ = false;
    // CloseOnRequest's next look, while something still holds the window.
    QTimer* closeRetry_ = nullptr;

    zumir::RunState& state_;
    std::unique_ptr<zumir::LogView> memoLog_;
    std::unique_ptr<zumir::EventLog> log_;
    // The console session over the port "Подключить" opened; its steps' lines wait in
    // sessionLines_ until this thread logs them.
    std::unique_ptr<zumir::ConsoleSession> session_;
    // The start limit of the last check's read back, for its box.
    unsigned checkStartLimitMs_ = 0;
    std::vector<zumir::ExchangeLogLine> sessionLines_;
    // Runs the session's steps off this thread; goes before session_ and ProgressBar1.
    std::unique_ptr<zumir::ExchangeRunner> exchange_;
    // What the window held when it was last read, loaded, saved or written.
    zumir::ConfigContent kept_;
    // The port list's descriptions; owned by ComboBox1.
    zumir::PortList* portList_ = nullptr;
    // Under the table while the operator looks for a name or an address.
    zumir::FindBar* findBar_ = nullptr;
    std::unique_ptr<zumir::TablePrinter> printer_;
    // Every change of the table, for undo and redo.
    std::unique_ptr<zumir::TableUndo> tableUndo_;
    // The address count the rows shown were last set from.
    int appliedCount_ = 1;
};
