#include "workbook/XlsReaderProgram.h"

#include "workbook/AnswerMemory.h"
#include "workbook/FreeXlWorkbook.h"
#include "workbook/IsolatedCall.h"
#include "workbook/SheetTransfer.h"
#include "workbook/WorkbookError.h"

#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <functional>
#include <system_error>

namespace pensora::workbook {

namespace {

// What the reader may add to its address space beyond the program and its answer memory, for
// FreeXL's copy of the workbook: a 65,000-row beneficiary workbook (14 MB) takes 25 MB of it.
constexpr rlim_t heapLimit = 1ull << 30;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
constexpr bool addressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool addressSanitizer = false;
#endif

// Lowers a limit; one already lower stays.
void lowerLimit(int resource, rlim_t soft, rlim_t hard)
{
    rlimit current{};
    if (::getrlimit(resource, &current) != 0)
        return;
    rlimit lowered{std::min(soft, current.rlim_max), std::min(hard, current.rlim_max)};
    ::setrlimit(resource, &lowered);
}

rlim_t addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// A file that drives FreeXL into allocating without end meets the memory limit; one that drives
// it into looping meets the CPU limit even when nobody is left to end the reader after its time
// limit. A crash on a damaged file is an expected end, and leaves no core file. The address
// sanitizer of the fuzzing build reserves far more address space than any limit would allow.
void limitResources(rlim_t cpuSeconds)
{
    lowerLimit(RLIMIT_CORE, 0, 0);
    lowerLimit(RLIMIT_CPU, cpuSeconds, cpuSeconds + 1);
    if (!addressSanitizer) {
        rlim_t addressSpace = addressSpaceInUse() + heapLimit;
        lowerLimit(RLIMIT_AS, addressSpace, addressSpace);
    }
}

// Writes what `work` writes, or the WorkbookError it throws, as the answer; returns its length.
std::uint64_t answer(const AnswerMemory& memory, const std::function<void(SheetTransfer::Buffer&)>& work)
{
    SheetTransfer::Buffer out(memory);
    try {
        work(out);
        out.flush();
        return out.size();
    } catch (const WorkbookError& error) {
        // Rows already handed over count for nothing: the answer becomes the error.
        SheetTransfer::Buffer fresh(memory.answer(), memory.capacity());
        SheetTransfer::encode(fresh, error);
        return fresh.size();
    }
}

void readSheetNames(SheetTransfer::Buffer& out, const std::filesystem::path& file)
{
    SheetTransfer::encode(out, FreeXlWorkbook(file).sheetNames());
}

void readSheet(SheetTransfer::Buffer& out, const std::filesystem::path& file, std::string_view sheetName)
{
    FreeXlWorkbook workbook(file);
    workbook.writeSheet(out, sheetName);
    workbook.abandon();  // the process ends as soon as the answer is written
}

constexpr const char* usage =
    "usage: pensora-xls-reader names CPU-SECONDS FILE\n"
    "       pensora-xls-reader grid CPU-SECONDS FILE SHEET\n"
    "(started by Pensora, with its answer memory on descriptor 3)\n";

}  // namespace

std::filesystem::path XlsReaderProgram::location()
{
    std::error_code error;
    auto executableFolder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    const std::filesystem::path candidates[] = {executableFolder / name,
                                                executableFolder / PENSORA_BINDIR_TO_LIBEXEC / "pensora" / name,
                                                PENSORA_XLS_READER_BUILT};
    for (const auto& candidate : candidates)
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.lexically_normal();
    return candidates[0];
}

std::vector<std::string> XlsReaderProgram::sheetNamesRequest(const std::filesystem::path& file, const ReadLimits& limits)
{
    return {"names", std::to_string(limits.timeLimit.count()), file.string()};
}

std::vector<std::string> XlsReaderProgram::sheetRequest(const std::filesystem::path& file, std::string_view sheetName,
                                                        const ReadLimits& limits)
{
    return {"grid", std::to_string(limits.timeLimit.count()), file.string(), std::string(sheetName)};
}

int XlsReaderProgram::main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const bool names = arguments.size() == 3 && arguments[0] == "names";
    const bool grid = arguments.size() == 4 && arguments[0] == "grid";
    rlim_t cpuSeconds = 0;
    if ((!names && !grid) ||
        std::from_chars(arguments[1].data(), arguments[1].data() + arguments[1].size(), cpuSeconds).ec != std::errc()) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::filesystem::path file(arguments[2]);
    try {
        AnswerMemory memory = AnswerMemory::inherit(IsolatedCall::answerDescriptor);
        limitResources(cpuSeconds);  // the answer memory mapped, so that its address space counts
        memory.setSize(answer(memory, [&](SheetTransfer::Buffer& out) {
            if (names)
                readSheetNames(out, file);
            else
                readSheet(out, file, arguments[3]);
        }));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        return 1;
    }
}

}  // namespace pensora::workbook
