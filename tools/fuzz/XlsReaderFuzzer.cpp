// libFuzzer target: any bytes as an .xls file (FreeXL wants a path, so they go to a memory file).
#include "workbook/IsolatedCall.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorkbookReader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

using namespace pensora::workbook;

// Weak: the corpus replay of the tests runs this target without the sanitizers.
extern "C" [[gnu::weak]] void __sanitizer_set_death_callback(void (*callback)());

namespace {

// FreeXL runs in a child process; when a damaged file makes it fail there, the sanitizer's
// report stays in the child and the reader reports the file as damaged. libFuzzer's own death
// callback would otherwise save that child's input as a crash of this target.
void quietChild()
{
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(nullptr);
}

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
    IsolatedCall::onChildStart = quietChild;
    static const int fd = memfd_create("fuzz-xls", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    // A compound file's signature first, so that most inputs reach FreeXL and the sheet reading.
    WorkbookReader reader(fuzzLimits());
    // Every read starts FreeXL afresh in a child process (slow under the sanitizers), so one
    // input reads its first sheet only.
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
