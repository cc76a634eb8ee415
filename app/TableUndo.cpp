/*
 * Turns changes of the address table into undo steps on a QUndoStack. The recorders hand Push a
 * change that has already happened, and it becomes a TableStep; undoing or redoing that step plays
 * the change back through Apply. Changes reported during playback make no steps, because applying_
 * is then above zero.
 */
#include "app/TableUndo.h"

#include <QUndoCommand>
#include <QUndoStack>

namespace zumir {

// One step: the change has happened when the step is pushed, so its first redo does nothing.
class TableStep : public QUndoCommand {
public:
    // The address count typed digit by digit, or stepped with the spin buttons, is one step.
    static constexpr int kCountId = 1;

    TableStep(TableUndo& owner, const QString& text, TableChange change)
        : QUndoCommand(text), owner_(owner), change_(std::move(change)) {}

    void undo() override { owner_.Apply(change_, false); }
    void redo() override {
        // QUndoStack::push calls redo at once; without the flag the change would be applied twice.
        if (done_) {
            done_ = false;
            return;
        }
        owner_.Apply(change_, true);
    }
    // The stack never tries to merge a command whose id is -1.
    int id() const override { return change_.IsCountOnly() ? kCountId : -1; }
    bool mergeWith(const QUndoCommand* other) override {
        if (other->id() != kCountId)
            return false;
        change_.Append(static_cast<const TableStep*>(other)->change_);
        // Merging can cancel the change out; the stack then drops the obsolete step.
        if (change_.IsEmpty())
            setObsolete(true);
        return true;
    }

private:
    TableUndo& owner_;
    TableChange change_;
    bool done_ = true;
};

TableUndo::TableUndo(ConfigDocument& document, QObject* parent)
    : QObject(parent), document_(document), stack_(std::make_unique<QUndoStack>()) {
    // QUndoStack accepts a limit only while it is empty.
    stack_->setUndoLimit(kMostSteps);
}

TableUndo::~TableUndo() = default;

void TableUndo::Record(const QString& text, const std::function<void()>& action) {
    // A nested call runs as part of the outer step.
    if (recording_ > 0 || applying_ > 0) {
        action();
        return;
    }
    const ConfigContent before = document_.Content();
    ++recording_;
    const auto finish = [&] {
        --recording_;
        Push(text, TableChange::Between(before, document_.Content()));
        // Marked only after the push, since setClean marks the current index: with the stack at 3,
        // the step makes it 4, and 4 becomes clean.
        if (cleanPending_) {
            cleanPending_ = false;
            stack_->setClean();
        }
    };
    try {
        action();
    } catch (...) {
        // What the action changed before it threw still becomes a step, so it can be undone.
        finish();
        throw;
    }
    finish();
}

void TableUndo::RecordCell(int col, int row, const QString& before, const QString& after) {
    if (applying_ > 0)
        return;
    Push(QStringLiteral("ввод"), TableChange::OfCell(col, row, before, after));
}

void TableUndo::RecordCount(int before, int after) {
    if (recording_ > 0 || applying_ > 0)
        return;
    Push(QStringLiteral("количество адресов"), TableChange::OfCount(before, after));
}

void TableUndo::MarkClean() {
    if (recording_ > 0)
        cleanPending_ = true;
    else
        stack_->setClean();
}

bool TableUndo::FollowKept(bool kept) {
    if (recording_ > 0)
        return kept;
    if (kept && !stack_->isClean())
        stack_->setClean();
    else if (!kept && stack_->isClean())
        stack_->resetClean();
    return stack_->isClean();
}

void TableUndo::Push(const QString& text, const TableChange& change) {
    // Pushing a step discards those waiting to be redone, so a change without effect must not get
    // that far.
    if (!change.ChangesTable())
        return;
    stack_->push(new TableStep(*this, text, change));
}

void TableUndo::Apply(const TableChange& change, bool forward) {
    ++applying_;
    try {
        if (forward)
            change.Redo(document_, document_.RowTypes(), document_.Image());
        else
            change.Undo(document_, document_.RowTypes(), document_.Image());
    } catch (...) {
        --applying_;
        throw;
    }
    --applying_;
    // Emitted once the counter is down again, and not at all when the change threw.
    emit Applied(change.FirstCol(), change.FirstRow());
}

void TableUndo::Undo() {
    stack_->undo();
}

void TableUndo::Redo() {
    stack_->redo();
}

} // namespace zumir
