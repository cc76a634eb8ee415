#pragma once
// One configuration as the table holds it: the cells, the row types, the image, the address
// count, the button count and the two flags, with a signal for each change of a value a view
// shows. The table's rules and the conversions act on it; the window's controls are its views, and
// the command-line tool, CSV conversions and the tests of the rules use it with no window.
//
// ConfigContent is the same configuration as a plain value: what undo compares before and after
// a change, and what the close compares with what was last kept.
#include "model/AddressTableModel.h"
#include "model/CellStore.h"
#include "model/ConfigImage.h"
#include "model/RowTypes.h"

#include <QList>
#include <QObject>
#include <QString>

namespace zumir {

struct ConfigContent {
    int addressCount = 0;
    // The type, address, line and name cells of rows 1..512, row by row.
    QList<QString> cells;
    RowTypeStore rowTypes{};
    ImageBytes image{};
    QString buttonCount;
    bool thisConsoleSecond = false;
    bool secondConsolePresent = false;

    // Whether a save or a console write would keep the same from both: the count, the address,
    // line and name cells, the row types and the flags. The type cells follow the row types, the
    // image is what an encoding makes of the rest, and the button count is the console's.
    bool KeepsSameAs(const ConfigContent& other) const;

    // The cell (columns kTypeColumn..kNameColumn, rows 1..512) in cells.
    static qsizetype CellIndex(int col, int row) {
        return qsizetype{row - 1} * kKeptColumns + (col - kTypeColumn);
    }
    static constexpr int kKeptColumns = kTableColumns - kTypeColumn;
};

class ConfigDocument;

// What the document holds now, with the row types and image given.
ConfigContent TakeConfigContent(const ConfigDocument& document, const RowTypeStore& rowTypes,
                                const ImageBytes& image);

class ConfigDocument : public QObject {
    Q_OBJECT

public:
    // As the window after its start-up reset: one row, every cell at its default, the row types
    // and the image zero.
    explicit ConfigDocument(QObject* parent = nullptr);
    ConfigDocument(const ConfigDocument&) = delete;
    ConfigDocument& operator=(const ConfigDocument&) = delete;

    // The cells, all 513 rows whatever the rows shown, through their table model: every write
    // reaches the views.
    AddressTableModel& Cells() { return cells_; }
    const AddressTableModel& Cells() const { return cells_; }
    // The cells' texts themselves, for what only reads them (the find bar, the printed table).
    const CellStore& CellTexts() const { return store_; }
    RowTypeStore& RowTypes() { return rowTypes_; }
    const RowTypeStore& RowTypes() const { return rowTypes_; }
    // The image as last decoded or encoded.
    ImageBytes& Image() { return image_; }
    const ImageBytes& Image() const { return image_; }
    ConfigContent Content() const { return TakeConfigContent(*this, rowTypes_, image_); }

    // The rows shown, header row included (a view whose current row is no longer shown moves it
    // to the last shown row of the same column).
    virtual void SetRowCount(int rows) { cells_.SetShownRows(rows); }
    // The selection rule's verdict on in-place editing, and the rules' word that row types
    // changed: told to the views (EditingOptionSet, RowTypesChanged).
    virtual void SetEditingOption(bool on) { emit EditingOptionSet(on); }
    virtual void RedrawTable() { emit RowTypesChanged(); }

    // The address count field's text, and the value it spells as the window's field reads it.
    QString AddressCountText() const { return addressCountText_; }
    // The text as the operator typed it, which may spell any integer or none; a changed text
    // shows its rows and is reported.
    void SetTypedAddressCount(const QString& text);
    int AddressCountValue() const;
    // Brought into 1..512 and written as decimal, as the window's field does; a changed text
    // shows its rows and is reported.
    void SetAddressCountValue(int value);

    QString ButtonCountText() const { return buttonCountText_; }
    void SetButtonCountText(const QString& text);
    bool ThisConsoleSecondChecked() const { return thisConsoleSecond_; }
    void SetThisConsoleSecondChecked(bool checked);
    bool SecondConsolePresentChecked() const { return secondConsolePresent_; }
    void SetSecondConsolePresentChecked(bool checked);

signals:
    // Each after its value changed; setting the value held gives none.
    void AddressCountChanged(const QString& text);
    void ButtonCountChanged(const QString& text);
    void ThisConsoleSecondChanged(bool checked);
    void SecondConsolePresentChanged(bool checked);
    // The cell now selected may (or may not) be edited in place.
    void EditingOptionSet(bool on);
    // Row types were written: what views paint from them is out of date.
    void RowTypesChanged();

protected:
    CellStore store_;
    AddressTableModel cells_{store_};
    RowTypeStore rowTypes_{};
    ImageBytes image_{};
    // The address count field's text; empty only before the reset.
    QString addressCountText_;
    QString buttonCountText_;
    bool thisConsoleSecond_ = false;
    bool secondConsolePresent_ = false;
};

} // namespace zumir
