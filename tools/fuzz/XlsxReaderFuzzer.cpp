// libFuzzer target: any bytes as an .xlsx package.
#include "workbook/WorkbookError.h"
#include "workbook/XlsxReader.h"

#include <cstdint>
#include <string_view>

using namespace pensora::workbook;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadLimits limits;
    limits.maxPartBytes = 16 << 20;
    limits.maxPackageBytes = 32 << 20;
    limits.maxCells = 2'000'000;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& name : XlsxReader::sheetNames(bytes, limits)) {
            Sheet sheet = XlsxReader::read(bytes, name, limits);
            for (const auto& row : sheet.rows)
                for (const auto& cell : row.cells())
                    (void)cell.toText();
        }
    } catch (const WorkbookError&) {
    }
    return 0;
}
