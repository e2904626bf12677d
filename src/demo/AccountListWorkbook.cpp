#include "demo/AccountListWorkbook.h"

#include <xlsxwriter.h>

#include <stdexcept>

namespace pensora::demo {

void AccountListWorkbook::write(const std::filesystem::path& file, const std::vector<ListedAccount>& accounts,
                                const std::string& sheetName)
{
    lxw_workbook* workbook = workbook_new(file.c_str());
    if (workbook == nullptr)
        throw std::runtime_error("The workbook " + file.string() + " cannot be created.");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.c_str());
    worksheet_write_string(sheet, 0, 0, "ACNO", nullptr);
    lxw_row_t line = 1;
    for (const auto& account : accounts) {
        if (account.asNumber)
            worksheet_write_number(sheet, line++, 0, std::stod(account.acctno), nullptr);
        else
            worksheet_write_string(sheet, line++, 0, account.acctno.c_str(), nullptr);
    }
    if (lxw_error error = workbook_close(workbook); error != LXW_NO_ERROR)
        throw std::runtime_error("The workbook " + file.string() + " cannot be written: " + lxw_strerror(error));
}

std::vector<ListedAccount> AccountListWorkbook::mixFor(const SavingsBank& bank, size_t office)
{
    std::vector<ListedAccount> list;
    const Office& chosen = bank.offices.at(office);
    bool number = false;
    auto firstOf = [&](const std::string& actype) {
        for (const auto& account : chosen.accounts)
            if (account.actype == actype && account.live()) {
                list.push_back({account.acctno, false});
                return;
            }
    };
    for (const auto& account : chosen.accounts)
        if (account.actype == "NS" && account.live()) {
            list.push_back({account.acctno, number});
            number = !number;
        }
    firstOf("H1");
    firstOf("SB");
    const Office& other = bank.offices.at(office == 0 && bank.offices.size() > 1 ? 1 : 0);
    if (&other != &chosen)
        for (const auto& account : other.accounts)
            if (account.actype == "NS") {
                list.push_back({account.acctno, false});
                break;
            }
    return list;
}

}  // namespace pensora::demo
