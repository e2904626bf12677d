#pragma once

#include "workbook/ReadLimits.h"
#include "workbook/Sheet.h"

namespace pensora::workbook {

// Collects a reader's cells, in any order, and shapes them into a Sheet: trailing empty cells
// and rows go, the heading row becomes the headings. Throws WorkbookError (Damaged) when the
// cells kept would pass the limit.
class SheetBuilder {
public:
    SheetBuilder(std::string name, const ReadLimits& limits) : name_(std::move(name)), limits_(limits) {}

    // row and column count from 0 (row 0 is the heading row, column 0 is A). Empty cells are
    // not kept; a later cell at the same place replaces an earlier one.
    void set(size_t row, size_t column, Cell cell);
    Sheet finish() &&;

private:
    std::string name_;
    const ReadLimits& limits_;
    std::vector<Row> rows_;
    std::uint64_t cellsKept_ = 0;
};

}  // namespace pensora::workbook
