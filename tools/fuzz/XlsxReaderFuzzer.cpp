// libFuzzer target: any bytes as an .xlsx package.
#include "ReadEverySheet.h"

#include <cstdint>
#include <string_view>

using namespace pensora::workbook;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Caps one part at 16 << 20 bytes (16 MiB), the whole package at 32 MiB, and the cells read at
    // two million.
    ReadLimits limits;
    limits.maxPartBytes = 16 << 20;
    limits.maxPackageBytes = 32 << 20;
    limits.maxCells = 2'000'000;
    // The view wraps libFuzzer's buffer without copying, so it is valid only for this call.
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    readEverySheet(bytes, limits);
    return 0;
}
