#pragma once

#include "workbook/ReadLimits.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pensora::workbook {

// The program pensora-xls-reader, in which .xls workbooks are read through FreeXL (FreeXlWorkbook),
// started afresh for each read (IsolatedCall), under a limit of its own on memory and on CPU
// time. Its command line holds each value in a fixed place, so that no file or sheet name, however
// it begins, is taken for an option:
//
//   pensora-xls-reader names CPU-SECONDS FILE          the workbook's sheet names
//   pensora-xls-reader grid CPU-SECONDS FILE SHEET     the grid of one sheet
//
// It answers (SheetTransfer: the result, or the WorkbookError that stopped it) in the memory
// inherited on IsolatedCall::answerDescriptor, and exits with 0 once the answer is whole.
class XlsReaderProgram {
public:
    static constexpr const char* name = "pensora-xls-reader";

    // Beside the running executable, else in the install's libexec folder, else where the build
    // made it; the first of these when it is nowhere, so that starting it says where it is missing.
    static std::filesystem::path location();

    static std::vector<std::string> sheetNamesRequest(const std::filesystem::path& file, const ReadLimits& limits);
    static std::vector<std::string> sheetRequest(const std::filesystem::path& file, std::string_view sheetName,
                                                 const ReadLimits& limits);

    // The program itself; returns its exit status.
    static int main(int argc, char** argv);
};

}  // namespace pensora::workbook
