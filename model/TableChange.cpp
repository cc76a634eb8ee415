/*
 * Records the difference between two states of the table and plays it in either direction.
 * Between, OfCell and OfCount build the pairs of before and after values, Append folds a later
 * change into an earlier one, and Undo and Redo both run through Apply, which takes one side of
 * each pair. Apply leaves whatever was not recorded untouched, so a state comes back exactly only
 * when the table stands at the other end of the change.
 */
#include "model/TableChange.h"

#include "model/CellStore.h"

#include <algorithm>

namespace zumir {
TableChange TableChange::Between(const ConfigContent& before, const ConfigContent& after) {
    TableChange change;
    if (before.addressCount != after.addressCount)
        change.count_ = std::pair(before.addressCount, after.addressCount);
    for (int row = 1; row <= kRowCount; ++row) {
        if (before.rowTypes[row] != after.rowTypes[row])
            change.types_.append({row, before.rowTypes[row], after.rowTypes[row]});
        for (int col = kTypeColumn; col < kTableColumns; ++col) {
            const qsizetype at = ConfigContent::CellIndex(col, row);
            // A content whose cell list ends before this index has no text to compare; the cell is
            // skipped instead of being read past the end.
            if (before.cells.size() > at && after.cells.size() > at &&
                before.cells[at] != after.cells[at])
                change.cells_.append({col, row, before.cells[at], after.cells[at]});
        }
    }
    if (before.image != after.image || before.buttonCount != after.buttonCount ||
        before.thisConsoleSecond != after.thisConsoleSecond ||
        before.secondConsolePresent != after.secondConsolePresent) {
        // One difference is enough to store all four pairs, so Apply can set each of them without
        // asking which one differed.
        change.window_ = std::make_shared<const WindowEdit>(
            WindowEdit{before.image, after.image, before.buttonCount, after.buttonCount,
                       before.thisConsoleSecond, after.thisConsoleSecond,
                       before.secondConsolePresent, after.secondConsolePresent});
    }
    return change;
}

TableChange TableChange::OfCell(int col, int row, const QString& before, const QString& after) {
    TableChange change;
    // An unchanged text, a place outside the store or the header row 0 gives an empty change.
    if (before != after && CellStore::Contains(col, row) && row > 0)
        change.cells_.append({col, row, before, after});
    return change;
}

TableChange TableChange::OfCount(int before, int after) {
    TableChange change;
    if (before != after)
        change.count_ = std::pair(before, after);
    return change;
}

// A window edit counts here only by its button count and flags. With nothing but a new image both
// this and IsEmpty return false, so the two are not opposites.
bool TableChange::ChangesTable() const {
    return count_ || !types_.isEmpty() || !cells_.isEmpty() ||
           (window_ && (window_->buttonsBefore != window_->buttonsAfter ||
                        window_->secondBefore != window_->secondAfter ||
                        window_->presentBefore != window_->presentAfter));
}

bool TableChange::IsEmpty() const {
    return !count_ && types_.isEmpty() && cells_.isEmpty() && !window_;
}

bool TableChange::IsCountOnly() const {
    return count_ && types_.isEmpty() && cells_.isEmpty() && !window_;
}

// The before values stay this change's own and only the after values come from later, so the order
// of the two matters.
void TableChange::Append(const TableChange& later) {
    if (later.count_) {
        if (count_)
            count_->second = later.count_->second;
        else
            count_ = later.count_;
        // A count that went from 5 to 7 and then back to 5 is no change and is dropped. Cells and
        // types are not reduced this way: an edit whose ends have become equal stays in its list.
        if (count_->first == count_->second)
            count_.reset();
    }
    const auto mergeInto = [](auto& list, const auto& more, auto same) {
        for (const auto& edit : more) {
            // Matching by place keeps one edit for each cell or row. Two would break Undo, which
            // walks the list forwards and would end on the later edit's before value instead of
            // the earliest one.
            auto found = std::find_if(list.begin(), list.end(),
                                      [&](const auto& mine) { return same(mine, edit); });
            if (found == list.end())
                list.append(edit);
            else
                found->after = edit.after;
        }
    };
    mergeInto(types_, later.types_,
              [](const TypeEdit& a, const TypeEdit& b) { return a.row == b.row; });
    mergeInto(cells_, later.cells_, [](const CellEdit& a, const CellEdit& b) {
        return a.col == b.col && a.row == b.row;
    });
    if (later.window_) {
        if (window_) {
            // The stored edit is const and may be shared with copies of this change, so the merge
            // goes into a new object and the copies keep theirs.
            WindowEdit merged = *window_;
            merged.imageAfter = later.window_->imageAfter;
            merged.buttonsAfter = later.window_->buttonsAfter;
            merged.secondAfter = later.window_->secondAfter;
            merged.presentAfter = later.window_->presentAfter;
            window_ = std::make_shared<const WindowEdit>(merged);
        } else {
            window_ = later.window_;
        }
    }
}

void TableChange::Undo(ConfigDocument& window, RowTypeStore& rowTypes, ImageBytes& image) const {
    Apply(window, rowTypes, image, false);
}

void TableChange::Redo(ConfigDocument& window, RowTypeStore& rowTypes, ImageBytes& image) const {
    Apply(window, rowTypes, image, true);
}

void TableChange::Apply(ConfigDocument& window, RowTypeStore& rowTypes, ImageBytes& image,
                        bool forward) const {
    // The image and the row types first: the cells' marks are judged by them as the cells are
    // written. The count last but for the cells it shows.
    if (window_) {
        image = forward ? window_->imageAfter : window_->imageBefore;
        window.SetButtonCountText(forward ? window_->buttonsAfter : window_->buttonsBefore);
        window.SetThisConsoleSecondChecked(forward ? window_->secondAfter : window_->secondBefore);
        window.SetSecondConsolePresentChecked(forward ? window_->presentAfter
                                                      : window_->presentBefore);
    }
    for (const TypeEdit& edit : types_)
        rowTypes[edit.row] = forward ? edit.after : edit.before;
    if (count_)
        window.SetAddressCountValue(forward ? count_->second : count_->first);
    AddressTableModel& cells = window.Cells();
    for (const CellEdit& edit : cells_)
        cells.SetText(edit.col, edit.row, forward ? edit.after : edit.before);
    // Row types are written straight into their store, past the table model, hence the explicit
    // redraw.
    if (!types_.isEmpty())
        window.RedrawTable();
}

} // namespace zumir
