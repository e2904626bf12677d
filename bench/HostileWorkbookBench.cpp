// The workbook reader's memory against files made to exhaust it: a 2 GB shared string, a 1.5 GB
// cell (inline text, and a number), a 1 GB tag, 16 million small cells, 20 million shared strings
// and 400 MB of styles, each a small .xlsx that unpacks into gigabytes
// (tools/make-hostile-workbooks.py writes them). Each is read in a child of its own, which must
// refuse it cleanly while its peak resident memory stays under 200 MB.
//
//   bench_HostileWorkbookBench [FOLDER]     (default: a folder under /tmp, kept for later runs)
#include "BenchProcess.h"

#include "workbook/WorkbookError.h"
#include "workbook/WorkbookReader.h"

#include <cstdio>

namespace fs = std::filesystem;
using namespace pensora;
using namespace pensora::bench;

namespace {

const fs::path makeScript =
    fs::path(__FILE__).parent_path().parent_path() / "tools" / "make-hostile-workbooks.py";

std::vector<fs::path> hostileWorkbooks(const fs::path& folder)
{
    fs::create_directories(folder);
    run({"/usr/bin/python3", makeScript.string(), folder.string()}, folder / "make.log");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".xlsx")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The reader's answer, in the child: the refusal's words (a read that succeeds is a failure here).
Times readRefusing(const fs::path& file)
{
    Stopwatch watch;
    try {
        workbook::WorkbookReader().readSheet(file, "Sheet1");
        std::printf("    read without refusal\n");
        std::fflush(stdout);
        return {-1, -1};
    } catch (const workbook::WorkbookError& refusal) {
        std::printf("    %s\n", refusal.what());
    }
    std::fflush(stdout);
    return watch.elapsed();
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "pensora-hostile-workbooks";
    bool allMet = true;
    std::printf("%-28s %8s %8s %9s\n", "workbook", "wall s", "cpu s", "peak MB");
    for (const auto& file : hostileWorkbooks(folder)) {
        std::printf("%s\n", file.filename().c_str());
        std::fflush(stdout);
        try {
            Measured read = inChild([&] { return readRefusing(file); });
            double peakMb = static_cast<double>(read.peakKb) / 1024;
            allMet = allMet && peakMb < 200;
            std::printf("%-28s %8.2f %8.2f %9.1f\n", "", read.times.wall, read.times.cpu, peakMb);
        } catch (const std::exception& failure) {
            allMet = false;
            std::printf("    not refused cleanly: %s\n", failure.what());
        }
    }
    std::printf("\ntarget: each refused cleanly with a peak under 200 MB: %s\n", allMet ? "met" : "NOT MET");
    return allMet ? 0 : 1;
}
