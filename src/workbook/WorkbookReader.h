#pragma once

#include "workbook/ReadLimits.h"
#include "workbook/Sheet.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pensora::workbook {

enum class WorkbookFormat { Xls, Xlsx, OldExcel, Unknown };

// Reads a sheet of a workbook file: Excel 97-2003 (.xls) or Excel 2007 and later (.xlsx), the
// format told by the file's content, whatever its name. Every failure is a WorkbookError whose
// message names the file and says what is wrong with it.
class WorkbookReader {
public:
    explicit WorkbookReader(ReadLimits limits = {}) : limits_(limits) {}

    // The sheet whose name equals sheetName without regard to case ("sheet1" finds "Sheet1").
    Sheet readSheet(const std::filesystem::path& file, std::string_view sheetName) const;
    std::vector<std::string> sheetNames(const std::filesystem::path& file) const;

    static WorkbookFormat formatOf(std::string_view leadingBytes);

private:
    ReadLimits limits_;
};

}  // namespace pensora::workbook
