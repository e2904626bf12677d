#pragma once

#include "demo/SavingsBank.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace pensora::demo {

// A cell of a nodal-office workbook: empty, a text, a number or a date.
using SheetValue = std::variant<std::monostate, std::string, double, sql::DateTime>;

// A sheet's heading row and data rows, as they go into the workbook.
struct SheetTable {
    std::vector<std::string> headings;
    std::vector<std::vector<SheetValue>> rows;
};

// The two workbooks of the nodal office, made for a bank: the pensioners of the offices the
// nodal office serves (Poinfo status "Y"), each with a new ten-digit Finacle account that
// finaclemaster does not hold yet. The nodal workbook (ben_unique_id, Ben_ACNO, AC_Opening_Date,
// Aadhar_No, Mode_of_Disbursement, the holder's name, SOLID) takes every second such pensioner,
// the Finacle workbook (with Fundara_Code before the name) the others, and only those of
// offices the office-code list knows, so that both can be run on the same server.
class NodalWorkbook {
public:
    static SheetTable nodal(const SavingsBank& bank, std::uint64_t seed);
    static SheetTable finacle(const SavingsBank& bank, std::uint64_t seed);
    // The same table with a few rows spoilt as operators spoil them: an account of nine
    // characters, a SOLID of seven, a payment mode of 3 and an opening date that is no date.
    static SheetTable withFaultyRows(SheetTable table);

    // Writes the table as an .xlsx workbook whose sheet has this name.
    static void write(const std::filesystem::path& file, const SheetTable& table,
                      const std::string& sheetName = "Sheet1");
};

// The nodal office's workbooks of a demo folder: each as made for the bank, and a copy with a few
// faulty rows, so that both runs can be tried at once and their refusals seen.
struct NodalWorkbookFiles {
    static constexpr const char* nodalFileName = "Nodal_Beneficiaries.xlsx";
    static constexpr const char* nodalFaultyFileName = "Nodal_Beneficiaries_faulty.xlsx";
    static constexpr const char* finacleFileName = "Finacle_Accounts.xlsx";
    static constexpr const char* finacleFaultyFileName = "Finacle_Accounts_faulty.xlsx";

    std::filesystem::path nodal, nodalFaulty, finacle, finacleFaulty;
    size_t nodalRows = 0, finacleRows = 0;

    static NodalWorkbookFiles writeFor(const std::filesystem::path& folder, const SavingsBank& bank,
                                       std::uint64_t seed);
};

}  // namespace pensora::demo
