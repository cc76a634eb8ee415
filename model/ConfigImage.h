#pragma once
// The console's configuration image: one block of 7000 bytes, the same on the wire and on disk.
#include <array>
#include <cstddef>
#include <cstdint>

namespace zumir {

constexpr int kImageSize = 7000;
constexpr int kRowCount = 512; // data rows 1..512 of the address table

// Field offsets. Row r (1..512) is entry r - 1 of each per-row field.
constexpr int kAddressCountOffset = 0; // 2 bytes, little-endian
constexpr int kTypeCodesOffset = 2;    // 512 bytes
constexpr int kAddressesOffset = 514;  // 512 bytes
constexpr int kLineCodesOffset = 1026; // 512 bytes, line number minus 1
constexpr int kNamesOffset = 1538;     // 512 fields of kNameSize bytes
constexpr int kNameSize = 10;
constexpr int kControlByteOffset = 6658;
constexpr int kSecondConsolePresentOffset = 6659;
constexpr int kThisConsoleSecondOffset = 6660;
constexpr int kButtonCountOffset = 6661;
constexpr int kUnusedOffset = 6662; // 6662..6999 belong to no field and are never encoded

constexpr std::uint8_t kControlByteValue = 0x34;

constexpr int TypeCodeOffset(int row) {
    return kTypeCodesOffset + row - 1;
}
constexpr int AddressOffset(int row) {
    return kAddressesOffset + row - 1;
}
constexpr int LineCodeOffset(int row) {
    return kLineCodesOffset + row - 1;
}
constexpr int NameOffset(int row) {
    return kNamesOffset + kNameSize * (row - 1);
}

static_assert(NameOffset(kRowCount) + kNameSize == kControlByteOffset);

// A fixed array indexed also by the int positions the layout above counts in, so that an offset
// or row number needs no cast at each use. Still a std::array in every other respect.
template <typename T, std::size_t N> struct PositionArray : std::array<T, N> {
    using std::array<T, N>::operator[];
    constexpr T& operator[](int i) {
        return std::array<T, N>::operator[](static_cast<std::size_t>(i));
    }
    constexpr const T& operator[](int i) const {
        return std::array<T, N>::operator[](static_cast<std::size_t>(i));
    }
};

using ImageBytes = PositionArray<std::uint8_t, kImageSize>;

} // namespace zumir
