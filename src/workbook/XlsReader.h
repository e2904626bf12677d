#pragma once

#include "workbook/ReadLimits.h"
#include "workbook/Sheet.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace pensora::workbook {

// Excel 97-2003 workbooks (BIFF8 in a compound file), read through FreeXL in a program of its own
// (XlsReaderProgram, started by IsolatedCall), so that a file that trips FreeXL up is reported as
// damaged instead of taking the program down. Throws WorkbookError with a short detail;
// WorkbookReader adds the file's name.
class XlsReader {
public:
    static std::vector<std::string> sheetNames(const std::filesystem::path& file, const ReadLimits& limits);
    // The sheet whose name equals sheetName without regard to case.
    static Sheet read(const std::filesystem::path& file, std::string_view sheetName, const ReadLimits& limits);
};

}  // namespace pensora::workbook
