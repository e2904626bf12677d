#pragma once

#include "workbook/ReadLimits.h"
#include "workbook/Sheet.h"

#include <string>
#include <string_view>
#include <vector>

namespace pensora::workbook {

// Excel 2007 and later workbooks (Office Open XML spreadsheets) from their bytes, through
// libzip: the sheet and the shared strings are parsed as they unpack, so that the sheet's XML is
// never held whole (the sheet by SheetXmlTokenizer while it is plain, else by expat; the shared
// strings by expat); the small parts (workbook, relationships, styles) through pugixml. Throws WorkbookError with a short detail; WorkbookReader adds the file's
// name.
class XlsxReader {
public:
    static std::vector<std::string> sheetNames(std::string_view bytes, const ReadLimits& limits);
    // The sheet whose name equals sheetName without regard to case.
    static Sheet read(std::string_view bytes, std::string_view sheetName, const ReadLimits& limits);
};

}  // namespace pensora::workbook
