#pragma once

#include "demo/NodalWorkbook.h"
#include "demo/SavingsBank.h"

#include <filesystem>
#include <functional>

namespace pensora::demo {

// A program folder to try the program in: the embedded savings-bank server, the office-code
// list and a beneficiary workbook in the MC layout that matches the server's pensioners.
struct DemoFolder {
    static constexpr const char* serverFileName = "embedded-server.db";
    static constexpr const char* workbookFileName = "SSP_Beneficiaries_MC.xlsx";
    // The head office's list of accounts to convert to SSP, as a careless office sends it.
    static constexpr const char* conversionListFileName = "SSP_Conversion_List.xlsx";

    std::filesystem::path folder;
    std::filesystem::path serverFile;
    std::filesystem::path officeCodeList;
    std::filesystem::path workbook;
    std::filesystem::path conversionList;
    SavingsBank bank;
    size_t beneficiaries = 0;
    NodalWorkbookFiles nodalWorkbooks;
};

// Makes the demo folder (creating it when needed). A folder that already holds a server file is
// refused unless replace is set, so that no server is lost by mistake; with replace the old
// server file is removed first. progress is told after each office: offices done, offices in all.
DemoFolder makeDemoFolder(const std::filesystem::path& folder, const DemoOptions& options, bool replace = false,
                          const std::function<void(long long, long long)>& progress = {});

}  // namespace pensora::demo
