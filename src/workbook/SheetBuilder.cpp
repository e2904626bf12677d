#include "workbook/SheetBuilder.h"

#include "workbook/WorkbookError.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace pensora::workbook {

namespace {

[[noreturn]] void refuseForbiddenCharacter(size_t row, size_t column, unsigned char c)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string letters = columnLetters(column), number = std::to_string(row + 1);
    throw WorkbookError(WorkbookError::Kind::ForbiddenCharacter,
                        "the cell " + letters + number + " (row " + number + ", column " + letters +
                            ") holds the control character 0x" + digits[c >> 4] + digits[c & 0xf]);
}

// Whether any of the bytes is below 32 (a control character, or the tab, line feed or carriage
// return that XML keeps), eight at a time and without a branch for each: every text of a sheet
// passes through here. A text's last bytes are taken as a word that overlaps the ones before.
[[gnu::always_inline]] inline bool holdsControlBytes(std::string_view text)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull, highBits = 0x8080808080808080ull;
    auto below32 = [&](std::uint64_t eight) { return (eight - 32 * ones) & ~eight & highBits; };
    const char* bytes = text.data();
    const size_t size = text.size();
    if (size < 4) {
        unsigned found = 0;
        for (size_t at = 0; at < size; ++at)
            found |= static_cast<unsigned char>(bytes[at]) < 32;
        return found != 0;
    }
    if (size < 8) {
        std::uint32_t first, last;
        std::memcpy(&first, bytes, sizeof first);
        std::memcpy(&last, bytes + size - 4, sizeof last);
        return below32(first | std::uint64_t{last} << 32) != 0;
    }
    std::uint64_t found = 0, eight;
    for (size_t at = 0; at + 8 < size; at += 8) {
        std::memcpy(&eight, bytes + at, sizeof eight);
        found |= below32(eight);
    }
    std::memcpy(&eight, bytes + size - 8, sizeof eight);
    return (found | below32(eight)) != 0;
}

// Tab, line feed and carriage return are text; any other control character is refused.
void refuseControlBytes(size_t row, size_t column, std::string_view text)
{
    for (unsigned char c : text)
        if (c < 32 && c != '\t' && c != '\n' && c != '\r')
            refuseForbiddenCharacter(row, column, c);
}

// Made part of the loops over a row's cells, where the compiler left a call for every cell (some
// 5% of taking an .xls sheet's rows); the refusal stands apart.
[[gnu::always_inline]] inline void refuseForbiddenCharacters(size_t row, size_t column, const Cell& cell)
{
    if (cell.type() == CellType::Text && holdsControlBytes(cell.asText())) [[unlikely]]
        refuseControlBytes(row, column, cell.asText());
}

}  // namespace

void SheetBuilder::set(size_t row, size_t column, Cell cell)
{
    if (cell.isEmpty())
        return;
    refuseForbiddenCharacters(row, column, cell);
    if (row >= rows_.size())
        rows_.resize(row + 1);
    auto& cells = rows_[row].cells();
    if (cells.capacity() == 0)
        cells = rowCells();
    hold(cell.heapBytes());
    if (column >= cells.size()) {
        keep(column + 1 - cells.size());
        widest_ = std::max(widest_, column + 1);
        if (const size_t capacity = cells.capacity(); column >= capacity) {
            // Doubling: a row that grows cell by cell leaves its earlier room unused.
            cells.reserve(std::max(widest_, 2 * capacity));
            holdGrowth(cells, capacity);
        }
        if (column == cells.size()) {
            cells.push_back(std::move(cell));
            return;
        }
        cells.resize(column + 1);
    }
    cells[column] = std::move(cell);
}

void SheetBuilder::setRow(size_t row, Row::Cells cells)
{
    // One pass over the cells for both: an empty cell holds no text bytes.
    std::uint64_t texts = 0;
    for (size_t column = 0; column < cells.size(); ++column) {
        refuseForbiddenCharacters(row, column, cells[column]);
        texts += cells[column].heapBytes();
    }
    while (!cells.empty() && cells.back().isEmpty())
        cells.pop_back();
    if (row >= rows_.size()) {
        if (cells.empty())
            return;
        rows_.resize(row + 1);
    }
    auto& kept = rows_[row].cells();
    if (cells.size() > kept.size())
        keep(cells.size() - kept.size());
    hold(texts);
    holdGrowth(cells, kept.capacity());
    widest_ = std::max(widest_, cells.size());
    kept = std::move(cells);
}

void SheetBuilder::expectRows(size_t rows) { rows_.reserve(rows); }

// The refusals stand apart from the checks, which every cell passes through.
void SheetBuilder::keep(std::uint64_t added)
{
    if (cellsKept_ + added > limits_.maxCells) [[unlikely]]
        refuseCells();
    cellsKept_ += added;
}

void SheetBuilder::hold(std::uint64_t bytes)
{
    if (heldBytes_ + bytes > limits_.maxHeldBytes) [[unlikely]]
        refuseMemory();
    heldBytes_ += bytes;
}

void SheetBuilder::refuseCells() const
{
    throw WorkbookError(WorkbookError::Kind::Damaged, "the sheet " + name_ + " holds more cells than a workbook can");
}

void SheetBuilder::refuseMemory() const
{
    throw WorkbookError(WorkbookError::Kind::Damaged, "the sheet " + name_ +
                                                          " takes more memory than the program reads a sheet into (" +
                                                          std::to_string(limits_.maxHeldBytes >> 20) + " MB)");
}

// The room a row had before it grew stays taken until the sheet goes.
void SheetBuilder::holdGrowth(const Row::Cells& cells, size_t capacityBefore)
{
    if (cells.capacity() > capacityBefore)
        hold(cells.capacity() * sizeof(Cell));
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
    // The rows stay where they are, one place down: a second array of them would be fresh memory.
    if (!rows_.empty())
        rows_.erase(rows_.begin());
    sheet.rows = std::move(rows_);
    memory_->close();
    return sheet;
}

}  // namespace pensora::workbook
