#pragma once

#include "workbook/ReadLimits.h"
#include "workbook/Sheet.h"

namespace pensora::workbook {

// Collects a reader's cells, in any order, and shapes them into a Sheet: trailing empty cells
// and rows go, the heading row becomes the headings. Throws WorkbookError (Damaged) when the
// cells kept would pass the limit, and (ForbiddenCharacter) at a text holding a character XML
// 1.0 cannot carry, naming the cell.
class SheetBuilder {
public:
    SheetBuilder(std::string name, const ReadLimits& limits) : name_(std::move(name)), limits_(limits) {}

    // row and column count from 0 (row 0 is the heading row, column 0 is A). Empty cells are
    // not kept; a later cell at the same place replaces an earlier one.
    void set(size_t row, size_t column, Cell cell);
    // A whole row at once (its trailing empty cells dropped), replacing what the row held.
    void setRow(size_t row, std::vector<Cell> cells);
    Sheet finish() &&;

private:
    std::string name_;
    const ReadLimits& limits_;
    std::vector<Row> rows_;
    std::uint64_t cellsKept_ = 0;
    size_t widest_ = 0;  // rows grow to this size at once, instead of cell by cell
    void keep(std::uint64_t added);
};

}  // namespace pensora::workbook
