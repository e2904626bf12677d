#pragma once

#include "workbook/Cell.h"
#include "workbook/CellMemory.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pensora::workbook {

// One row of a sheet: its cells from column A through the last one holding a value; every
// column beyond reads as an empty cell.
class Row {
public:
    // The cells of a row read from a workbook live in its sheet's memory; others on the heap.
    using Cells = std::vector<Cell, CellMemory::Allocator<Cell>>;

    Row() = default;
    explicit Row(Cells cells) : cells_(std::move(cells)) {}

    const Cell& operator[](size_t column) const;
    size_t size() const { return cells_.size(); }
    bool isEmpty() const { return cells_.empty(); }
    const Cells& cells() const { return cells_; }
    Cells& cells() { return cells_; }

    friend bool operator==(const Row& a, const Row& b) { return a.cells_ == b.cells_; }

private:
    Cells cells_;
};

// A sheet as the program reads it: the first row gives the headings, the rows below it are the
// data, through the last row that holds a value; empty rows in between stay, as empty rows.
struct Sheet {
    std::string name;
    // One heading per column of the sheet's width: the heading cell's text, or "F" and the
    // column's number (1 for column A) where the heading cell is empty, as the Excel driver
    // names such fields.
    std::vector<std::string> headings;
    // A sheet read from a workbook keeps its rows in its own memory, as it keeps their cells.
    using Rows = std::vector<Row, CellMemory::Allocator<Row>>;
    Rows rows;
    // Columns from A through the last one that holds a value in any row, the heading row included.
    size_t width = 0;

    // The column whose heading is exactly this text; the first one when several are.
    std::optional<size_t> column(std::string_view heading) const;
    // The column whose heading equals this text without regard to case, as the server matches
    // column names.
    std::optional<size_t> columnIgnoringCase(std::string_view heading) const;
};

bool equalIgnoringCase(std::string_view a, std::string_view b);
// A column's letters as the spreadsheet shows them: "A" for column 0, "AA" for column 26.
std::string columnLetters(size_t column);
// Windows keeps a file name's case as it was typed: "BOOK.XLS" ends in "xls" too.
bool endsWithIgnoringCase(std::string_view text, std::string_view end);

}  // namespace pensora::workbook
