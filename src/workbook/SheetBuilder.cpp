#include "workbook/SheetBuilder.h"

#include "workbook/WorkbookError.h"

#include <algorithm>

namespace pensora::workbook {

void SheetBuilder::set(size_t row, size_t column, Cell cell)
{
    if (cell.isEmpty())
        return;
    if (row >= rows_.size())
        rows_.resize(row + 1);
    auto& cells = rows_[row].cells();
    if (column >= cells.size()) {
        std::uint64_t added = column + 1 - cells.size();
        if (cellsKept_ + added > limits_.maxCells)
            throw WorkbookError(WorkbookError::Kind::Damaged,
                                "the sheet " + name_ + " holds more cells than a workbook can");
        cellsKept_ += added;
        cells.resize(column + 1);
    }
    cells[column] = std::move(cell);
}

Sheet SheetBuilder::finish() &&
{
    Sheet sheet;
    sheet.name = std::move(name_);
    while (!rows_.empty() && rows_.back().isEmpty())
        rows_.pop_back();
    for (const auto& row : rows_)
        sheet.width = std::max(sheet.width, row.size());
    Row heading = rows_.empty() ? Row() : std::move(rows_.front());
    for (size_t column = 0; column < sheet.width; ++column) {
        std::string text = heading[column].toText();
        sheet.headings.push_back(text.empty() ? "F" + std::to_string(column + 1) : std::move(text));
    }
    if (!rows_.empty())
        sheet.rows.assign(std::make_move_iterator(rows_.begin() + 1), std::make_move_iterator(rows_.end()));
    return sheet;
}

}  // namespace pensora::workbook
