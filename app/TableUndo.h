#pragma once
// The table's undo history: every change of the table one step of a QUndoStack, each step a
// TableChange (model/TableChange) that undo and redo apply to the configuration document.
#include "model/ConfigDocument.h"
#include "model/TableChange.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QUndoStack;

namespace zumir {

class TableUndo : public QObject {
    Q_OBJECT

public:
    // The document outlives this object.
    explicit TableUndo(ConfigDocument& document, QObject* parent = nullptr);
    ~TableUndo() override;

    // The most steps kept: past them the oldest goes, so that a day of reads in one window (a
    // read that replaces 512 rows is a step of about 200 kB) keeps its memory flat.
    static constexpr int kMostSteps = 100;

    QUndoStack& Stack() { return *stack_; }

    // Runs action; what it changed of the table becomes one step called text. A call within a
    // running one (a load sets the count, which is a change of its own) adds to the outer step.
    // A step is recorded also when the action ends with an error, for what it changed until then.
    void Record(const QString& text, const std::function<void()>& action);
    // An edit of one cell that has already happened.
    void RecordCell(int col, int row, const QString& before, const QString& after);
    // A change of the address count that has already happened.
    void RecordCount(int before, int after);
    // What the window shows now is kept (read, loaded, saved or written): the clean state.
    void MarkClean();
    // The clean state made to agree with whether the document holds what was last kept (a value
    // edited and then typed back by hand is kept again; a change made outside the history is
    // not), and returned: what the title's "*" shows.
    bool FollowKept(bool kept);
    // Whether undo or redo is now writing the table (the writes are no new changes).
    bool Applying() const { return applying_ > 0; }

    void Undo();
    void Redo();

signals:
    // Undo or redo changed the table; the cell is the first one changed (0, 0 for none).
    void Applied(int col, int row);

private:
    friend class TableStep;
    void Push(const QString& text, const TableChange& change);
    void Apply(const TableChange& change, bool forward);

    ConfigDocument& document_;
    std::unique_ptr<QUndoStack> stack_;
    int recording_ = 0;
    bool cleanPending_ = false;
    int applying_ = 0;
};

} // namespace zumir
