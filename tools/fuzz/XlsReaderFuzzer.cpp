// libFuzzer target: any bytes as an .xls file (FreeXL wants a path, so they go to a memory file).
#include "workbook/WorkbookError.h"
#include "workbook/WorkbookReader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

using namespace pensora::workbook;

namespace {

ReadLimits fuzzLimits()
{
    ReadLimits limits;
    limits.maxFileBytes = 4 << 20;
    limits.maxPartBytes = 16 << 20;
    limits.maxPackageBytes = 32 << 20;
    limits.maxCells = 2'000'000;
    limits.maxResultBytes = 256 << 20;
    limits.timeLimit = std::chrono::seconds(5);
    return limits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // FreeXL reads in the reader program, a process of its own, which opens the memory file
    // through this process's descriptor table. A damaged file that makes FreeXL (or the reading
    // code, under the sanitizers of the fuzzing build) fail there ends that process only, and
    // comes back as a WorkbookError; a failure in this process is a finding.
    static const int fd = memfd_create("fuzz-xls", 0);
    static const std::string path = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    // A compound file's signature first, so that most inputs reach FreeXL and the sheet reading.
    WorkbookReader reader(fuzzLimits());
    // Every read starts the reader afresh (slow under the sanitizers), so one input reads its
    // first sheet only.
    try {
        auto names = reader.sheetNames(path);
        Sheet sheet = reader.readSheet(path, names.front());
        for (const auto& row : sheet.rows)
            for (const auto& cell : row.cells())
                (void)cell.toText();
    } catch (const WorkbookError&) {
    }
    return 0;
}
