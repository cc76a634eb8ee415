/*
 * Lets a callback veto moves of the current cell; Place goes straight to the base class and so
 * never asks it.
 */
#include "app/CellSelection.h"

#include <utility>

namespace zumir {

CellSelection::CellSelection(QAbstractItemModel* model, Offer offer, QObject* parent)
    : QItemSelectionModel(model, parent), offer_(std::move(offer)) {}

void CellSelection::setCurrentIndex(const QModelIndex& index,
                                    QItemSelectionModel::SelectionFlags command) {
    // An empty offer_ lets every move through.
    if (offer_ && !offer_(index))
        return;
    QItemSelectionModel::setCurrentIndex(index, command);
}

void CellSelection::Place(const QModelIndex& index) {
    QItemSelectionModel::setCurrentIndex(index, ClearAndSelect);
}

} // namespace zumir
