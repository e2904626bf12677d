#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace pensora::workbook {

// Bounds that keep a damaged or hostile file from exhausting memory: a workbook whose parts,
// texts or sheet would exceed them is refused as damaged, each found before the memory is taken.
// Together they hold a read under 200 MB whatever the file; the defaults are still far above any
// real beneficiary list (65,536 rows of a few dozen columns: some 50 MB held).
struct ReadLimits {
    std::uint64_t maxFileBytes = 64ull << 20;          // the workbook file itself (an .xlsx is held whole)
    std::uint64_t maxPartBytes = 512ull << 20;         // one uncompressed part of an .xlsx package, as it streams
    std::uint64_t maxPackageBytes = 1ull << 30;        // all parts read from one .xlsx package
    std::uint64_t maxDocumentPartBytes = 16ull << 20;  // a part held whole to be parsed (workbook, styles, links)
    std::uint64_t maxTextBytes = 1ull << 20;           // one text: a cell's, or a shared string
    std::uint64_t maxCells = 40'000'000;               // cells kept, the empty ones before a value included
    std::uint64_t maxHeldBytes = 96ull << 20;          // the sheet's cells and texts, the shared strings included
    std::uint64_t maxResultBytes = 128ull << 20;       // the sheet as the isolated .xls reader hands it over
    std::chrono::seconds timeLimit{60};                // the isolated .xls reader's time for one workbook
};

}  // namespace pensora::workbook
