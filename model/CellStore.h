#pragma once
// The texts of the address table: 513 rows (header row 0, data rows 1..512) by 5 columns.
// The cells exist for the whole run, whatever number of rows the grid shows. Plain texts: views
// hear of writes through the table model (AddressTableModel), which writes here.
#include <QString>
#include <array>

namespace zumir {

constexpr int kTableColumns = 5;
constexpr int kTableRows = 513;

enum TableColumn {
    kNumberColumn = 0,
    kTypeColumn = 1,
    kAddressColumn = 2,
    kLineColumn = 3,
    kNameColumn = 4
};

// The characters (UTF-16 code units) the operator may give a name: the image holds 10 bytes.
constexpr int kNameLimit = 10;

class CellStore {
public:
    // A cell never written, or one outside the table, reads as the empty text.
    const QString& Text(int col, int row) const;
    // Writes outside the table are ignored: rows beyond 512 take part in nothing.
    void SetText(int col, int row, const QString& text);

    static bool Contains(int col, int row) {
        return col >= 0 && col < kTableColumns && row >= 0 && row < kTableRows;
    }

private:
    std::array<std::array<QString, kTableColumns>, kTableRows> cells_;
};

} // namespace zumir
