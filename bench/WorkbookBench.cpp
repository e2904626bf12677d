// Reads a 65,000-row beneficiary workbook of the MC layout in both formats, against its floor and
// the readers Debian ships, measured in the same run on the same files: the floor is the sheet
// part inflated alone for .xlsx (libzip, no XML) and FreeXL alone for .xls; the readers are
// python3-xlrd (.xls), python3-openpyxl in read-only mode (.xlsx) and R's readxl (both, through
// Rscript; tools/install-bench-references installs it, and without it the bench says so and goes
// on). Each read runs in a child of its own, so that its peak resident memory is its own; the
// best CPU time of RUNS is compared, wall-clock time printed beside it. Targets: .xlsx within 2x
// its floor, at least 3x faster than readxl and 10x than openpyxl, at most 80 MB; .xls within
// 1.2x FreeXL alone, at least 10x faster than xlrd and readxl.
//
//   bench_WorkbookBench [ROWS] [RUNS]     (defaults 65000 and 5)
//
// With PENSORA_BENCH_DIR set, the workbooks are kept in that folder and reused by later runs.
#include "BenchProcess.h"
#include "SheetFloor.h"

#include "demo/BeneficiaryWorkbook.h"
#include "workbook/WorkbookReader.h"


#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace pensora;
using namespace pensora::bench;

namespace {

const fs::path readxlScript = referenceScript.parent_path() / "workbook-bench-readxl.R";

std::vector<demo::Beneficiary> beneficiaries(int count)
{
    static const char* const districts[] = {"Hamirpur", "Kangra", "Mandi", "Una", "Bilaspur"};
    static const char* const names[] = {"Ram Lal", "Kamla Devi", "Bir Singh", "Shanti Devi", "Prem Chand", "Durga Devi"};
    std::vector<demo::Beneficiary> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        demo::Beneficiary b;
        b.district = districts[i % 5];
        b.districtCode = 1 + i % 12;
        b.area = "Ward " + std::to_string(1 + i % 15);
        b.locality = std::string(districts[i % 5]) + " MC";
        b.localityCode = 10000 + i % 90000;
        b.scheme = i % 3 ? "Old Age Pension" : "Widow Pension";
        b.schemeCode = 1 + i % 3;
        b.benId = std::to_string(100000 + i);
        b.name = std::string(names[i % 6]) + " " + std::to_string(i);
        b.fatherOrHusband = std::string(names[(i + 3) % 6]) + " " + std::to_string(i * 7 % 1000);
        b.gender = i % 2 ? "Male" : "Female";
        b.age = 60 + i % 30;
        b.monthOfEnrolment = 1 + i % 12;
        b.yearOfEnrolment = 2000 + i % 25;
        rows.push_back(std::move(b));
    }
    return rows;
}

std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    if (pclose(pipe) != 0)
        throw std::runtime_error("failed: " + command);
    return out;
}


std::string quotedPath(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// `work` (which returns its own times) in a child; its peak resident memory comes from the kernel.
Measured best(int runs, const std::function<Times()>& work)
{
    Measured out{{}, 0};
    for (int i = 0; i < runs; ++i) {
        Measured one = inChild(work);
        out.times = out.times.best(one.times);
        out.peakKb = std::max(out.peakKb, one.peakKb);
    }
    return out;
}

double childrenCpu()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The .xls reader works in a child process of its own, whose time counts too.
Times ours(const fs::path& file)
{
    double childrenBefore = childrenCpu();
    Stopwatch stopwatch;
    auto sheet = workbook::WorkbookReader().readSheet(file, "Sheet1");
    if (sheet.rows.empty())
        throw std::runtime_error("no rows read from " + file.string());
    Times times = stopwatch.elapsed();
    times.cpu += childrenCpu() - childrenBefore;
    return times;
}

// "name WALL CPU" lines of a reference script; a reader that cannot run is left out, and said.
void readReferences(const std::string& command, std::map<std::string, Times>& into)
{
    std::string output;
    try {
        output = run(command);
    } catch (const std::exception& error) {
        std::cout << error.what() << "\n";
        return;
    }
    std::istringstream lines(output);
    std::string name;
    Times times;
    while (lines >> name >> times.wall >> times.cpu)
        into[name] = times;
}

}  // namespace

int main(int argc, char** argv)
{
    int rowCount = number(argc, argv, 1, 65000);
    int runs = number(argc, argv, 2, 5);
    const char* keep = std::getenv("PENSORA_BENCH_DIR");
    auto folder = keep ? fs::path(keep) : fs::temp_directory_path() / ("pensora-workbook-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    auto xlsx = folder / ("beneficiaries-" + std::to_string(rowCount) + ".xlsx");
    auto xls = folder / ("beneficiaries-" + std::to_string(rowCount) + ".xls");
    auto cleanUp = [&] {
        if (!keep)
            fs::remove_all(folder);
    };
    try {
        if (!fs::exists(xls) || !fs::exists(xlsx)) {
            std::cout << "Writing " << rowCount << " rows of the MC layout (.xlsx by libxlsxwriter, .xls by xlwt)..."
                      << std::endl;
            inChild([&] {
                demo::BeneficiaryWorkbook::write(xlsx, beneficiaries(rowCount), demo::WorkbookLayout::MC);
                return Times{0, 0};
            });
            run("/usr/bin/python3 " + quotedPath(referenceScript) + " xls-from-xlsx " + quotedPath(xlsx) + " " +
                quotedPath(xls));
        }

        const fs::path files[2] = {xls, xlsx};
        Measured pensora[2], floor[2];
        for (int i = 0; i < 2; ++i) {
            pensora[i] = best(runs, [&] { return ours(files[i]); });
            floor[i] = best(runs, [&] { return i == 0 ? xlsSheetFloor(files[i]) : xlsxSheetFloor(files[i]); });
        }
        std::map<std::string, Times> reference;
        readReferences("/usr/bin/python3 " + quotedPath(referenceScript) + " time " + quotedPath(xls) + " " +
                           quotedPath(xlsx),
                       reference);
        readReferences("Rscript " + quotedPath(readxlScript) + " " + quotedPath(xls) + " " + quotedPath(xlsx) +
                           " || echo 'readxl cannot run: tools/install-bench-references installs it'",
                       reference);

        std::printf("\n%-6s %7s %7s %6s | %-14s %7s %7s %6s\n", "format", "pensora", "cpu", "peak", "compared with",
                    "wall", "cpu", "ratio");
        const char* formats[2] = {".xls", ".xlsx"};
        const std::vector<std::string> readers[2] = {{"FreeXL-alone", "xlrd", "readxl-xls"},
                                                     {"inflating", "openpyxl", "readxl-xlsx"}};
        for (int i = 0; i < 2; ++i) {
            reference[readers[i][0]] = floor[i].times;
            for (size_t r = 0; r < readers[i].size(); ++r) {
                auto found = reference.find(readers[i][r]);
                std::printf("%-6s %6.3fs %6.3fs %4ldMB | %-14s ", r ? "" : formats[i], pensora[i].times.wall,
                            pensora[i].times.cpu, pensora[i].peakKb / 1024, readers[i][r].c_str());
                if (found == reference.end())
                    std::printf("%7s\n", "-");
                else
                    std::printf("%6.3fs %6.3fs %5.2fx\n", found->second.wall, found->second.cpu,
                                found->second.cpu / pensora[i].times.cpu);
            }
        }
        std::printf("\nratio: the other's CPU time over ours (under 1 for the floor: how far above it we are)\n"
                    "targets: .xlsx within 2x its floor, 3x readxl, 10x openpyxl, at most 80 MB; .xls within 1.2x "
                    "FreeXL alone, 10x xlrd and readxl\n");
        cleanUp();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        cleanUp();
        return 1;
    }
}
