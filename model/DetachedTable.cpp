/*
 * Keeps a table's address count as text and reapplies it to the rows only when the normalised text
 * differs from the one held.
 */
#include "model/DetachedTable.h"

#include "model/AddressTable.h"

namespace zumir {

DetachedTable::DetachedTable() {
    ResetTable(*this);
}

int DetachedTable::AddressCountValue() const {
    return AddressCountFromText(addressCountText_);
}

void DetachedTable::SetAddressCountValue(int value) {
    const QString text = AddressCountText(value);
    if (text == addressCountText_)
        return;
    addressCountText_ = text;
    ApplyAddressCount(*this);
}

} // namespace zumir
