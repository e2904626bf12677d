// The floor of reading a beneficiary sheet, shared by the benchmarks: the bare libraries doing
// no more than the reading itself asks of them.
#pragma once

#include "BenchProcess.h"

#include <freexl.h>
#include <zip.h>

#include <filesystem>
#include <stdexcept>

namespace pensora::bench {

// .xlsx: the sheet part inflated, and nothing made of its XML.
inline Times xlsxSheetFloor(const std::filesystem::path& file)
{
    Stopwatch stopwatch;
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
    zip_file_t* entry = archive ? zip_fopen(archive, "xl/worksheets/sheet1.xml", 0) : nullptr;
    if (!entry)
        throw std::runtime_error("no sheet part in " + file.string());
    static char buffer[1 << 16];
    while (zip_fread(entry, buffer, sizeof buffer) > 0) {
    }
    zip_fclose(entry);
    zip_discard(archive);
    return stopwatch.elapsed();
}

// .xls: FreeXL reading every cell of the first sheet.
inline Times xlsSheetFloor(const std::filesystem::path& file)
{
    Stopwatch stopwatch;
    const void* handle = nullptr;
    unsigned rows = 0;
    unsigned short columns = 0;
    if (freexl_open(file.c_str(), &handle) != FREEXL_OK || freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        throw std::runtime_error("FreeXL cannot read " + file.string());
    if (rows < 2 || columns == 0)
        throw std::runtime_error("FreeXL finds no rows in " + file.string());
    FreeXL_CellValue cell;
    for (unsigned row = 0; row < rows; ++row)
        for (unsigned short column = 0; column < columns; ++column)
            freexl_get_cell_value(handle, row, column, &cell);
    freexl_close(handle);
    return stopwatch.elapsed();
}

}  // namespace pensora::bench
