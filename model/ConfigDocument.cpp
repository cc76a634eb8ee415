/*
 * Holds the configuration that views and conversions work on, and copies it into plain values that
 * can be compared. Setters return early when nothing changes; otherwise they store the value first
 * and emit last, so a receiver reading the document back sees the new value, and a view echoing it
 * ends there.
 */
#include "model/ConfigDocument.h"

#include "model/AddressTable.h"

namespace zumir {

bool ConfigContent::KeepsSameAs(const ConfigContent& other) const {
    if (addressCount != other.addressCount || rowTypes != other.rowTypes ||
        thisConsoleSecond != other.thisConsoleSecond ||
        secondConsolePresent != other.secondConsolePresent || cells.size() != other.cells.size())
        return false;
    // Type cells are skipped; the row types compared above stand for them.
    for (int row = 1; row <= kRowCount; ++row)
        for (const int col : {kAddressColumn, kLineColumn, kNameColumn}) {
            const qsizetype at = CellIndex(col, row);
            // The sizes already match, so one bound check covers both lists, including two that
            // are empty.
            if (at < cells.size() && cells[at] != other.cells[at])
                return false;
        }
    return true;
}

ConfigContent TakeConfigContent(const ConfigDocument& window, const RowTypeStore& rowTypes,
                                const ImageBytes& image) {
    ConfigContent content;
    content.addressCount = window.AddressCountValue();
    const AddressTableModel& cells = window.Cells();
    content.cells.reserve(qsizetype{kRowCount} * ConfigContent::kKeptColumns);
    // Rows outside, columns inside: CellIndex relies on this order, with row 2 starting at index
    // kKeptColumns.
    for (int row = 1; row <= kRowCount; ++row)
        for (int col = kTypeColumn; col < kTableColumns; ++col)
            content.cells.append(cells.Text(col, row));
    content.rowTypes = rowTypes;
    content.image = image;
    content.buttonCount = window.ButtonCountText();
    content.thisConsoleSecond = window.ThisConsoleSecondChecked();
    content.secondConsolePresent = window.SecondConsolePresentChecked();
    return content;
}

ConfigDocument::ConfigDocument(QObject* parent) : QObject(parent) {
    cells_.CheckRowTypes(&rowTypes_);
    // Virtual calls made from here run this class's own versions, even when a derived object is
    // being built.
    ResetTable(*this);
}

int ConfigDocument::AddressCountValue() const {
    return AddressCountFromText(addressCountText_);
}

void ConfigDocument::SetAddressCountValue(int value) {
    // Qualified because the member AddressCountText hides the free function.
    SetTypedAddressCount(zumir::AddressCountText(value));
}

void ConfigDocument::SetTypedAddressCount(const QString& text) {
    // Texts are compared, not values, so going from "5" to "05" is still a change.
    if (text == addressCountText_)
        return;
    addressCountText_ = text;
    ApplyAddressCount(*this);
    emit AddressCountChanged(text);
}

void ConfigDocument::SetButtonCountText(const QString& text) {
    if (text == buttonCountText_)
        return;
    buttonCountText_ = text;
    emit ButtonCountChanged(text);
}

void ConfigDocument::SetThisConsoleSecondChecked(bool checked) {
    if (checked == thisConsoleSecond_)
        return;
    thisConsoleSecond_ = checked;
    emit ThisConsoleSecondChanged(checked);
}

void ConfigDocument::SetSecondConsolePresentChecked(bool checked) {
    if (checked == secondConsolePresent_)
        return;
    secondConsolePresent_ = checked;
    emit SecondConsolePresentChanged(checked);
}

} // namespace zumir
