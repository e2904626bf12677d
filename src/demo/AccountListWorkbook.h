#pragma once

#include "demo/SavingsBank.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pensora::demo {

// One line of an account list for the SSP conversion: the account number, kept in a text cell or
// in a numeric cell as a spreadsheet holds a number typed in.
struct ListedAccount {
    std::string acctno;
    bool asNumber = false;
};

// The workbook an office sends to have accounts converted to SSP Window or Door Step: one sheet
// whose first column holds the heading "ACNO" and one account number a row.
class AccountListWorkbook {
public:
    static void write(const std::filesystem::path& file, const std::vector<ListedAccount>& accounts,
                      const std::string& sheetName = "Sheet1");

    // A list for an office of the bank that a careless office might send: every live NS account
    // of the office (every other one in a numeric cell), one of its H1 and one of its SB accounts,
    // and an NS account of another office.
    static std::vector<ListedAccount> mixFor(const SavingsBank& bank, size_t office);
};

}  // namespace pensora::demo
