#pragma once

#include "workbook/ReadLimits.h"
#include "workbook/Sheet.h"

namespace pensora::workbook {

// Collects a reader's cells, in any order, and shapes them into a Sheet: trailing empty cells
// and rows go, the heading row becomes the headings. Throws WorkbookError (Damaged) when the
// cells kept, or the memory they take, would pass the limits, and (ForbiddenCharacter) at a text
// holding a character XML 1.0 cannot carry, naming the cell.
class SheetBuilder {
public:
    // heldBefore: what the reader already holds for this sheet (its shared strings), counted
    // towards the same limit.
    SheetBuilder(std::string name, const ReadLimits& limits, std::uint64_t heldBefore = 0)
        : name_(std::move(name)), limits_(limits), heldBytes_(heldBefore)
    {
    }

    // row and column count from 0 (row 0 is the heading row, column 0 is A). Empty cells are
    // not kept; a later cell at the same place replaces an earlier one.
    void set(size_t row, size_t column, Cell cell);
    // A whole row at once (its trailing empty cells dropped), replacing what the row held.
    void setRow(size_t row, Row::Cells cells);
    // Empty cells for a whole row, in the sheet's memory.
    Row::Cells rowCells() const { return Row::Cells(Row::Cells::allocator_type(memory_)); }
    // Room for this many rows at once, where the reader knows them beforehand.
    void expectRows(size_t rows);
    Sheet finish() &&;

private:
    std::string name_;
    const ReadLimits& limits_;
    std::shared_ptr<CellMemory> memory_ = std::make_shared<CellMemory>();
    Sheet::Rows rows_{Sheet::Rows::allocator_type(memory_)};
    std::uint64_t cellsKept_ = 0;
    std::uint64_t heldBytes_;
    size_t widest_ = 0;  // rows grow to this size at once, instead of cell by cell
    void keep(std::uint64_t added);
    void hold(std::uint64_t bytes);
    [[noreturn]] void refuseCells() const;
    [[noreturn]] void refuseMemory() const;
    void holdGrowth(const Row::Cells& cells, size_t capacityBefore);
};

}  // namespace pensora::workbook
