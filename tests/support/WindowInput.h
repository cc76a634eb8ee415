#pragma once
// What a user does to the window in a test: cells clicked and typed into, buttons clicked, file
// dialogs answered through their own fields and keys.
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QFileDialog;
class QLineEdit;
class QMenu;
class QPoint;
class QWidget;
class TForm1;

namespace zumir {
class DifferencesDialog;
}

namespace zumir::test {

// The window active, so that the keyboard goes where a user's would; false (and a warning) when
// it did not become so.
bool ActivateWindow(TForm1& form);

// The centre of the grid's cell, in the grid viewport's coordinates.
QPoint CellCenter(TForm1& form, int col, int row);
void ClickCell(TForm1& form, int col, int row);
void DoubleClickCell(TForm1& form, int col, int row);

// Types the text into the widget (by default the one that has the keyboard), a key event per
// character, Cyrillic too: its key is the character's upper-case code, as a keyboard layout
// gives it.
void TypeText(const QString& text, QWidget* widget = nullptr);

// Selects the cell with a click, types the text (the first character replaces the cell's text in
// the editor) and closes the editor with Enter.
void TypeIntoCell(TForm1& form, int col, int row, const QString& text);

// Asks the widget for its context menu as the menu key does, at the point given in the widget's
// coordinates; while the menu is open it is handed to act, then closed. Whether a menu opened.
bool WithContextMenu(QWidget* widget, const QPoint& at, const std::function<void(QMenu&)>& act);

// Clicks the button; the first modal dialog that opens is handed to respond.
void ClickAndRespond(QAbstractButton* button, const std::function<void(QWidget*)>& respond);

// What a file dialog showed when it opened, and after its file type was changed.
struct FileDialogSeen {
    int count = 0;
    QString directory;
    QString fileName;
    QString defaultSuffix;
    bool save = false;
    QString cwd;
    QStringList filters;
    QString selectedFilter;
    QString suffixAfterTypeChange;
    QString fieldAfterTypeChange;
};

// The question the save dialog asks before it replaces a file, and the answer to give.
struct ReplaceQuestion {
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    int asked = 0;
    QString text;
    QStringList buttons;
    bool dialogStayed = false; // the dialog was still open after the answer
};

// The dialog's file name field.
QLineEdit* FileNameField(QFileDialog* dialog);

// Chooses the file type as an operator does, with the keyboard on the dialog's type box.
void ChooseFileType(QFileDialog* dialog, const QString& filter);

// Answers a file dialog: records what it showed in seen (when given), chooses the file type
// filter (when given) with the keyboard on the dialog's type box, puts the name into the file
// name field and presses Enter; an empty name cancels with Escape. A question about replacing a
// file is answered as replace says ("Да" when not given). The whole name goes in at
// once: typed key by key, the dialog would take each prefix that names a folder ("/", "/tmp") as
// chosen while its folder listing is still being read, which a loaded machine makes likely. A
// modal window that is no file dialog is closed.
std::function<void(QWidget*)> ChooseFile(const QString& name, FileDialogSeen* seen = nullptr,
                                         const QString& filter = {},
                                         ReplaceQuestion* replace = nullptr);

// Answers a file dialog with Escape, recording it.
std::function<void(QWidget*)> CancelFileDialog(FileDialogSeen* seen = nullptr);

// What a differences window showed when it opened.
struct DifferencesSeen {
    int count = 0;
    QString title;
    QString note; // empty when hidden
    QString sides;
    QStringList lines; // the list's lines; none while it is hidden
    QString empty;     // the text shown instead of the list; empty when hidden
    QStringList buttons;
    QString defaultButton;
    bool fitsScreen = false; // the whole frame within the free area of its screen
};

// Runs action; each differences window that opens meanwhile is recorded in seen (when given) and
// handed to answer, which must close it.
void AnswerDifferences(const std::function<void()>& action, DifferencesSeen* seen,
                       const std::function<void(DifferencesDialog*)>& answer);

// Runs action, answering the write's differences window with Enter as an operator who reads
// and confirms it would; the window's texts go to seen when given.
void ConfirmingWrite(const std::function<void()>& action, DifferencesSeen* seen = nullptr);

} // namespace zumir::test
