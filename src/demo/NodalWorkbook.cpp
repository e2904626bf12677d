#include "demo/NodalWorkbook.h"

#include "demo/Random.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace pensora::demo {

namespace {

const std::vector<std::string> nodalHeadings{"ben_unique_id",        "Ben_ACNO",
                                             "AC_Opening_Date",      "Aadhar_No",
                                             "Mode_of_Disbursement", "Correct_Pensioner_Name_Eng_if_applicable",
                                             "SOLID"};
const std::vector<std::string> finacleHeadings{"ben_unique_id",        "Ben_ACNO",     "AC_Opening_Date",
                                               "Aadhar_No",            "Mode_of_Disbursement", "Fundara_Code",
                                               "Correct_Pensioner_Name_Eng_if_applicable", "SOLID"};

struct Candidate {
    const Account* account;
    const Office* office;
    std::string solId;
};

// Pensioners of the served offices not migrated yet, each given its Finacle account number.
std::vector<Candidate> candidates(const SavingsBank& bank, bool finacle)
{
    std::set<std::string> migrated;
    for (const auto& account : bank.finacleAccounts)
        migrated.insert(account.kxAccountNumber);
    std::vector<Candidate> out;
    size_t index = 0;
    for (const auto& pensioner : bank.pensioners()) {
        if (migrated.count(pensioner.account->acctno))
            continue;
        auto served = std::find_if(bank.nodalOffices.begin(), bank.nodalOffices.end(), [&](const NodalOffice& n) {
            return n.pocode == pensioner.office->code && n.status == "Y";
        });
        if (served == bank.nodalOffices.end())
            continue;
        bool forFinacle = index++ % 2 == 0;
        bool listed = pensioner.office->listed && pensioner.office->listedFundaraCode == pensioner.office->code;
        if (forFinacle == finacle && (!finacle || listed))
            out.push_back({pensioner.account, pensioner.office, served->solId});
    }
    return out;
}

SheetTable tableFor(const SavingsBank& bank, std::uint64_t seed, bool finacle)
{
    Random random(seed ^ (finacle ? 0xF14AC1EULL : 0x40DA1ULL));
    std::set<std::string> numbers;
    for (const auto& account : bank.finacleAccounts)
        numbers.insert(account.finacleAccountNumber);
    SheetTable table{finacle ? finacleHeadings : nodalHeadings, {}};
    for (const auto& [account, office, solId] : candidates(bank, finacle)) {
        std::string number;
        do
            number = (finacle ? "6" : "7") + random.digits(9);
        while (!numbers.insert(number).second);
        std::vector<SheetValue> row;
        row.emplace_back(std::stod(account->jobcards.front()));
        row.emplace_back(number);
        row.emplace_back(account->opendate);
        row.emplace_back(account->aadhaar.value_or(random.digits(12)));
        row.emplace_back(account->actype == "H1" ? 4.0 : 5.0);
        if (finacle)
            row.push_back(office->code);
        row.push_back(account->name);
        row.push_back(std::stod(solId));
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace

SheetTable NodalWorkbook::nodal(const SavingsBank& bank, std::uint64_t seed) { return tableFor(bank, seed, false); }

SheetTable NodalWorkbook::finacle(const SavingsBank& bank, std::uint64_t seed) { return tableFor(bank, seed, true); }

SheetTable NodalWorkbook::withFaultyRows(SheetTable table)
{
    const size_t solid = table.headings.size() - 1;
    auto spoil = [&](size_t row, size_t column, SheetValue value) {
        if (row < table.rows.size())
            table.rows[row][column] = std::move(value);
    };
    spoil(1, 1, std::string("512345678"));
    spoil(3, solid, 4001234.0);
    spoil(5, 4, 3.0);
    spoil(7, 2, std::string("31/02/2024"));
    return table;
}

void NodalWorkbook::write(const std::filesystem::path& file, const SheetTable& table, const std::string& sheetName)
{
    lxw_workbook* workbook = workbook_new(file.c_str());
    if (workbook == nullptr)
        throw std::runtime_error("The workbook " + file.string() + " cannot be created.");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.c_str());
    lxw_format* dateFormat = workbook_add_format(workbook);
    format_set_num_format(dateFormat, "dd/mm/yyyy");

    for (size_t column = 0; column < table.headings.size(); ++column)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(column), table.headings[column].c_str(), nullptr);
    for (size_t line = 0; line < table.rows.size(); ++line) {
        const auto row = static_cast<lxw_row_t>(line + 1);
        for (size_t column = 0; column < table.rows[line].size(); ++column) {
            const auto col = static_cast<lxw_col_t>(column);
            const SheetValue& value = table.rows[line][column];
            if (const auto* text = std::get_if<std::string>(&value))
                worksheet_write_string(sheet, row, col, text->c_str(), nullptr);
            else if (const auto* number = std::get_if<double>(&value))
                worksheet_write_number(sheet, row, col, *number, nullptr);
            else if (const auto* date = std::get_if<sql::DateTime>(&value)) {
                lxw_datetime when{date->year, date->month, date->day, 0, 0, 0.0};
                worksheet_write_datetime(sheet, row, col, &when, dateFormat);
            }
        }
    }
    if (lxw_error error = workbook_close(workbook); error != LXW_NO_ERROR)
        throw std::runtime_error("The workbook " + file.string() + " cannot be written: " + lxw_strerror(error));
}

NodalWorkbookFiles NodalWorkbookFiles::writeFor(const std::filesystem::path& folder, const SavingsBank& bank,
                                                std::uint64_t seed)
{
    NodalWorkbookFiles files{folder / nodalFileName, folder / nodalFaultyFileName, folder / finacleFileName,
                             folder / finacleFaultyFileName};
    auto nodal = NodalWorkbook::nodal(bank, seed);
    auto finacle = NodalWorkbook::finacle(bank, seed);
    NodalWorkbook::write(files.nodal, nodal);
    NodalWorkbook::write(files.nodalFaulty, NodalWorkbook::withFaultyRows(nodal));
    NodalWorkbook::write(files.finacle, finacle);
    NodalWorkbook::write(files.finacleFaulty, NodalWorkbook::withFaultyRows(finacle));
    files.nodalRows = nodal.rows.size();
    files.finacleRows = finacle.rows.size();
    return files;
}

}  // namespace pensora::demo
