#include "workbook/SheetBuilder.h"

#include <gtest/gtest.h>

#include <string>

using namespace pensora::workbook;

namespace {

size_t reservedBy(const SheetBuilder& builder) { return builder.rowCells().get_allocator().memory()->reserved(); }

const std::string longText(100, 'x');  // beyond a cell's own room

}  // namespace

TEST(SheetBuilder, RowsKeepTheirCellsAfterTheBuilderAndTheSheetAreGone)
{
    Row kept, copied;
    {
        ReadLimits limits;
        SheetBuilder builder("Sheet1", limits);
        for (size_t row = 0; row < 3000; ++row)
            for (size_t column = 0; column < 3; ++column)
                builder.set(row, column, Cell::text(longText + std::to_string(row * 3 + column)));
        Sheet sheet = std::move(builder).finish();
        kept = std::move(sheet.rows[1500]);
        copied = sheet.rows[2998];
        // A finished sheet's rows can still be changed.
        sheet.rows[0].cells().push_back(Cell::number(1));
        sheet.rows[0].cells().resize(5000);
        EXPECT_EQ(sheet.rows[0][2], Cell::text(longText + "5"));
    }
    EXPECT_EQ(kept, Row({Cell::text(longText + "4503"), Cell::text(longText + "4504"), Cell::text(longText + "4505")}));
    EXPECT_EQ(copied[2], Cell::text(longText + "8999"));
    EXPECT_EQ(copied.cells().get_allocator().memory(), nullptr);
}

// A row's earlier room is not reused while the sheet is built: the memory taken must still follow
// the cells kept, however they come.
TEST(SheetBuilder, TakesMemoryInProportionToTheCellsKept)
{
    ReadLimits limits;
    const size_t widest = 16'384;
    {
        SheetBuilder builder("cell by cell", limits);
        for (size_t column = 0; column < widest; ++column)
            builder.set(0, column, Cell::number(1));
        // Room for twice the cells at most, and the rest of the memory's last block (2 MB).
        EXPECT_LE(reservedBy(builder), 4 * widest * sizeof(Cell) + (2 << 20));
    }
    {
        SheetBuilder builder("rows found empty", limits);
        for (size_t row = 0; row < 60'000; ++row) {
            Row::Cells cells = builder.rowCells();
            cells.resize(256);
            builder.setRow(row, std::move(cells));
        }
        Row::Cells last = builder.rowCells();
        last.push_back(Cell::number(7));
        builder.setRow(60'000, std::move(last));
        // The rows themselves, not 256 cells for each (600 MB).
        EXPECT_LE(reservedBy(builder), 4 * 60'001 * sizeof(Row));
        EXPECT_EQ(std::move(builder).finish().rows.size(), 60'000u);
    }
}
