#pragma once
// A change of the table as undo takes it back and redo makes it again: a typed cell, a cycled
// type, the address count, a paste, rows inserted or removed, a read or a load. Kept as the
// differences between the table before and after (the cells, the row types, the count, and for a
// read or load the image, the button count and the two flags), so that a typed cell costs one
// cell and a whole load what it replaced. Display-free: applied to the configuration document.
#include "model/ConfigDocument.h"
#include "model/ConfigImage.h"
#include "model/RowTypes.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace zumir {

class TableChange {
public:
    // What differs from before to after.
    static TableChange Between(const ConfigContent& before, const ConfigContent& after);
    // One cell the operator edited.
    static TableChange OfCell(int col, int row, const QString& before, const QString& after);
    // The address count alone.
    static TableChange OfCount(int before, int after);

    bool IsEmpty() const;
    // Whether it changes what the table shows: an image changed alone (a save or a write encodes
    // the window into it) is no change of the table.
    bool ChangesTable() const;
    // Only the address count changed (typing a count digit by digit makes several such changes,
    // which read as one).
    bool IsCountOnly() const;
    // This change followed by later (of the same table): one change from this one's before to the
    // later one's after.
    void Append(const TableChange& later);

    // Puts the table back as it was before, or as it was after.
    void Undo(ConfigDocument& window, RowTypeStore& rowTypes, ImageBytes& image) const;
    void Redo(ConfigDocument& window, RowTypeStore& rowTypes, ImageBytes& image) const;

    // The cells it changes, as (column, row): the first of them is where undo and redo show.
    int FirstCol() const { return cells_.isEmpty() ? 0 : cells_.front().col; }
    int FirstRow() const { return cells_.isEmpty() ? 0 : cells_.front().row; }

private:
    struct CellEdit {
        int col = 0;
        int row = 0;
        QString before;
        QString after;
    };
    struct TypeEdit {
        int row = 0;
        std::uint8_t before = 0;
        std::uint8_t after = 0;
    };
    // What a read or a load changes beside the table itself.
    struct WindowEdit {
        ImageBytes imageBefore{};
        ImageBytes imageAfter{};
        QString buttonsBefore;
        QString buttonsAfter;
        bool secondBefore = false;
        bool secondAfter = false;
        bool presentBefore = false;
        bool presentAfter = false;
    };

    void Apply(ConfigDocument& window, RowTypeStore& rowTypes, ImageBytes& image,
               bool forward) const;

    std::optional<std::pair<int, int>> count_;
    QList<TypeEdit> types_;
    QList<CellEdit> cells_;
    // Shared between copies: it is large and never changes once made.
    std::shared_ptr<const WindowEdit> window_;
};

} // namespace zumir
