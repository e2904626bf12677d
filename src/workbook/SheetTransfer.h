#pragma once

#include "workbook/Sheet.h"
#include "workbook/WorkbookError.h"

#include <string>
#include <string_view>
#include <vector>

namespace pensora::workbook {

// The bytes in which the isolated .xls reader hands its result (a sheet, the sheet names or a
// WorkbookError) to the program. The decoding trusts nothing: whatever the child process
// wrote, it gives the result, the child's error, or a WorkbookError (Damaged).
class SheetTransfer {
public:
    static std::string encode(const Sheet& sheet);
    static std::string encode(const std::vector<std::string>& sheetNames);
    static std::string encode(const WorkbookError& error);

    static Sheet decodeSheet(std::string_view bytes);
    static std::vector<std::string> decodeSheetNames(std::string_view bytes);
};

}  // namespace pensora::workbook
