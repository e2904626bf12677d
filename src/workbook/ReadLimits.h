#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace pensora::workbook {

// Bounds that keep a damaged or hostile file from exhausting memory: a workbook whose parts
// or sheet would exceed them is refused as damaged. The defaults are far above any real
// beneficiary list (65,536 rows of a few dozen columns).
struct ReadLimits {
    std::uint64_t maxFileBytes = 1ull << 30;       // the workbook file itself
    std::uint64_t maxPartBytes = 512ull << 20;     // one uncompressed part of an .xlsx package
    std::uint64_t maxPackageBytes = 1ull << 30;    // all parts read from one .xlsx package
    std::uint64_t maxCells = 40'000'000;           // cells kept, the empty ones before a value included
    std::uint64_t maxResultBytes = 4ull << 30;     // the sheet as the isolated .xls reader hands it over
    std::chrono::seconds timeLimit{60};            // the isolated .xls reader's time for one workbook
};

}  // namespace pensora::workbook
