#pragma once

#include "workbook/SheetTransfer.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pensora::workbook {

// An Excel 97-2003 workbook (BIFF8 in a compound file) opened with FreeXL. Only the reader
// program (XlsReaderProgram) opens one, as a damaged file can make FreeXL fail. Throws
// WorkbookError with a short detail.
class FreeXlWorkbook {
public:
    explicit FreeXlWorkbook(const std::filesystem::path& file);
    ~FreeXlWorkbook() { close(); }
    FreeXlWorkbook(const FreeXlWorkbook&) = delete;
    FreeXlWorkbook& operator=(const FreeXlWorkbook&) = delete;

    std::vector<std::string> sheetNames() const;
    // The grid of the sheet whose name equals sheetName without regard to case, row by row.
    void writeSheet(SheetTransfer::Buffer& out, std::string_view sheetName) const;

    // Leaves the workbook's memory to the end of the process that reads it, which returns it
    // at once, where closing would free FreeXL's cells one by one.
    void abandon() { handle_ = nullptr; }

private:
    const void* handle_ = nullptr;
    unsigned info(unsigned short what) const;
    void close();
};

}  // namespace pensora::workbook
