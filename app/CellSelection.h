#pragma once
// The grid's selection model: the current cell and the marked range live here, as in any item
// view, with one addition the table's rules need: a move of the current cell is offered first and
// may be refused.
#include <QItemSelectionModel>

#include <functional>

namespace zumir {

class CellSelection : public QItemSelectionModel {
public:
    // Answers whether the current cell may move to the index; asked before every move.
    using Offer = std::function<bool(const QModelIndex&)>;

    CellSelection(QAbstractItemModel* model, Offer offer, QObject* parent);

    // Offers the index, then makes it current with the command; nothing changes when refused. An
    // index that is current already is offered again too (a click on the current cell).
    void setCurrentIndex(const QModelIndex& index,
                         QItemSelectionModel::SelectionFlags command) override;
    // Makes the index current, marking it alone, without offering it: for a move that must happen
    // whatever the answer, or was answered already.
    void Place(const QModelIndex& index);

private:
    Offer offer_;
};

} // namespace zumir
