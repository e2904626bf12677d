// libFuzzer target: any bytes as the isolated .xls reader's answer. The child process that
// runs FreeXL may have been led astray by the file it read, so the program trusts none of it.
#include "workbook/SheetTransfer.h"

#include <cstdint>
#include <string_view>

using namespace pensora::workbook;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        ReadLimits limits;
        limits.maxCells = 2'000'000;
        Sheet sheet = SheetTransfer::decodeSheet(bytes, limits);
        for (const auto& row : sheet.rows)
            for (size_t column = 0; column <= sheet.width; ++column)
                (void)row[column].toText();
    } catch (const WorkbookError&) {
    }
    try {
        (void)SheetTransfer::decodeSheetNames(bytes);
    } catch (const WorkbookError&) {
    }
    return 0;
}
