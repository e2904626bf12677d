// Reads a 65,000-row beneficiary workbook of the MC layout in both formats, and compares with the
// readers Debian ships for Python on the same files in the same run: python3-xlrd for .xls and
// python3-openpyxl in read-only mode for .xlsx. The target is at least 10 times faster than each.
//
//   bench_WorkbookBench [ROWS] [RUNS]     (defaults 65000 and 5)
//
// With PENSORA_BENCH_DIR set, the workbooks are kept in that folder and reused by later runs.
#include "demo/BeneficiaryWorkbook.h"
#include "workbook/WorkbookReader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace pensora;

namespace {

// The source tree's tools/ folder, found from this file's own path (absolute in CMake builds).
const std::filesystem::path referenceScript =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "tools" / "workbook-bench-reference.py";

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

double bestSeconds(const std::filesystem::path& file, int runs, size_t& rows)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto sheet = workbook::WorkbookReader().readSheet(file, "Sheet1");
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rows = sheet.rows.size();
        best = std::min(best, seconds);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    int rowCount = argc > 1 ? std::atoi(argv[1]) : 65000;
    int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const char* keep = std::getenv("PENSORA_BENCH_DIR");
    auto folder = keep ? std::filesystem::path(keep)
                       : std::filesystem::temp_directory_path() / ("pensora-workbook-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    auto xlsx = folder / ("beneficiaries-" + std::to_string(rowCount) + ".xlsx");
    auto xls = folder / ("beneficiaries-" + std::to_string(rowCount) + ".xls");
    auto cleanUp = [&] {
        if (!keep)
            std::filesystem::remove_all(folder);
    };
    try {
        if (!std::filesystem::exists(xls) || !std::filesystem::exists(xlsx)) {
            std::cout << "Writing " << rowCount << " rows of the MC layout (.xlsx by libxlsxwriter, .xls by xlwt)..."
                      << std::endl;
            demo::BeneficiaryWorkbook::write(xlsx, beneficiaries(rowCount), demo::WorkbookLayout::MC);
            run("/usr/bin/python3 " + quotedPath(referenceScript) + " xls-from-xlsx " + quotedPath(xlsx) + " " +
                quotedPath(xls));
        }

        size_t xlsRows = 0, xlsxRows = 0;
        double ours[2] = {bestSeconds(xls, runs, xlsRows), bestSeconds(xlsx, runs, xlsxRows)};
        std::map<std::string, double> reference;
        std::istringstream lines(run("/usr/bin/python3 " + quotedPath(referenceScript) + " time " + quotedPath(xls) +
                                     " " + quotedPath(xlsx)));
        std::string name;
        double seconds;
        while (lines >> name >> seconds)
            reference[name] = seconds;

        std::printf("\n%-6s %8s %8s %14s %14s %8s\n", "format", "rows", "pensora", "reference", "reference s",
                    "ratio");
        const char* formats[2] = {".xls", ".xlsx"};
        const char* readers[2] = {"xlrd", "openpyxl-ro"};
        const char* keys[2] = {"xlrd", "openpyxl"};
        size_t rowsRead[2] = {xlsRows, xlsxRows};
        bool met = true;
        for (int i = 0; i < 2; ++i) {
            double ratio = reference[keys[i]] / ours[i];
            met = met && ratio >= 10;
            std::printf("%-6s %8zu %7.3fs %14s %13.3fs %7.1fx\n", formats[i], rowsRead[i], ours[i], readers[i],
                        reference[keys[i]], ratio);
        }
        std::printf("\ntarget: at least 10x faster than each reference reader: %s\n", met ? "met" : "NOT met");
        cleanUp();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        cleanUp();
        return 1;
    }
}
