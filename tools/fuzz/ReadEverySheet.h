#pragma once

// Shared by the .xlsx fuzzing targets: read every sheet of a package and turn every cell into
// text, as the program would; a workbook error is the expected answer to damage.
#include "workbook/WorkbookError.h"
#include "workbook/XlsxReader.h"

#include <string_view>

inline void readEverySheet(std::string_view bytes, const pensora::workbook::ReadLimits& limits)
{
    using namespace pensora::workbook;
    try {
        for (const auto& name : XlsxReader::sheetNames(bytes, limits)) {
            Sheet sheet = XlsxReader::read(bytes, name, limits);
            for (const auto& row : sheet.rows)
                for (const auto& cell : row.cells())
                    (void)cell.toText();
        }
    } catch (const WorkbookError&) {
    }
}
