#include "model/DetachedTable.h"

#include "model/AddressTable.h"

#include <algorithm>

namespace zumir {

DetachedTable::DetachedTable() {
    ResetTable(*this);
}

void DetachedTable::SetAddressCountValue(int value) {
    const int bounded = std::clamp(value, kMinAddressCount, kMaxAddressCount);
    if (bounded == addressCount_)
        return;
    addressCount_ = bounded;
    ApplyAddressCount(*this);
}

} // namespace zumir
