#include "nodal/NodalReports.h"

#include "reports/ReportFile.h"
#include "reports/TextLayout.h"

#include <cstdio>
#include <ctime>

namespace pensora::nodal {

namespace {

using reports::TextLayout;

// A sheet value for a report row: trimmed, or the given word where the sheet has none.
std::string shown(const SheetRow& row, Column column, const char* missing)
{
    return row[column] ? row.trimmed(column) : missing;
}

std::string cell(const SheetRow& row, Column column, size_t width)
{
    return TextLayout::left(shown(row, column, "NULL"), width);
}

// The holder's name whole, then blanks up to 35 as counted on its first 33 characters, so two
// blanks at least separate it from the next column.
std::string holderName(const SheetRow& row)
{
    std::string name = shown(row, HolderName, "NULL");
    return name + std::string(35 - TextLayout::length(TextLayout::cut(name, 33)), ' ');
}

std::string nodalLine(const SheetRow& row)
{
    return cell(row, BenAcno, 12) + holderName(row) + cell(row, Solid, 20) + cell(row, BenUniqueId, 10) +
           cell(row, OpeningDate, 12) + cell(row, Aadhaar, 11) + shown(row, Mode, "NULL");
}

std::string finacleLine(const SheetRow& row)
{
    return cell(row, BenAcno, 12) + holderName(row) + cell(row, FundaraCode, 20) + cell(row, Solid, 10) +
           cell(row, BenUniqueId, 12) + cell(row, OpeningDate, 11) + cell(row, Aadhaar, 15) +
           shown(row, Mode, "NULL");
}

}  // namespace

std::string NodalReports::timeStamp(std::chrono::system_clock::time_point moment)
{
    std::time_t time = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&time, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%02d%02d%04d%02d%02d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                  local.tm_hour, local.tm_min);
    return text;
}

void NodalReports::removeLeftovers() const
{
    reports::removeLeftoverTemporaries(folder_, {"Blank_acno_", "duplicate_", "Wrong Solid_fundara_code_"});
}

std::filesystem::path NodalReports::pathFor(const std::string& prefix) const
{
    return folder_ / (prefix + timeStamp(std::chrono::system_clock::now()) + ".txt");
}

std::filesystem::path NodalReports::invalidRows(const std::vector<SheetRow>& rows, bool finacle) const
{
    reports::ReportFile report(pathFor("Blank_acno_"));
    for (int i = 0; i < 3; ++i)
        report.line();
    report.line("Blank / Invalid data found in Finacle / POcode / Solid in the excel sheet");
    report.line(TextLayout::separator(131));
    report.line("                Details in Excel Sheet");
    report.line(TextLayout::separator(129));
    report.line(
        " Finacle A/c  |Name of the Holder               |  Pocode    |   SolID      | Benficiary_id |Opening Date| Aadhaar No | Mode   ");
    report.line(TextLayout::separator(130));
    for (const auto& row : rows)
        report.line(finacle ? finacleLine(row) : nodalLine(row));
    report.close();
    return report.path();
}

std::filesystem::path NodalReports::repeatedAccounts(const std::vector<RepeatedAccount>& repeats) const
{
    reports::ReportFile report(pathFor("duplicate_xls_"));
    report.line();
    report.line();
    report.line("Duplicate data found in the excel sheet");
    report.line(TextLayout::separator(39));
    report.line("  Finacle Number    |  Count           ");
    report.line(TextLayout::separator(39));
    for (const auto& repeat : repeats)
        report.line(TextLayout::left(repeat.account, 16) + TextLayout::right(std::to_string(repeat.count), 3));
    report.close();
    return report.path();
}

std::filesystem::path NodalReports::migratedAccounts(const std::vector<MigratedAccount>& accounts) const
{
    reports::ReportFile report(pathFor("duplicate_"));
    for (int i = 0; i < 3; ++i)
        report.line();
    report.line("Duplicate data found in excel sheet");
    report.line(TextLayout::separator(154));
    report.line("                 Details in Database                                      | Details in Excel Sheet");
    report.line(TextLayout::separator(154));
    report.line(" KX            |KX Account               |Fianacle  |  CIF ID |   SolID   | Fianacle  |    SolID          ");
    report.line(
        " Account No.   |No. in Fiancle           | Number   |         |           |  Number   |                       ");
    report.line(TextLayout::separator(154));
    for (const auto& account : accounts)
        report.line(TextLayout::left(account.kxAccountNumber, 16) + TextLayout::left(account.fKxAccountNumber, 26) +
                    TextLayout::left(account.finacleAccountNumber, 11) + TextLayout::left(account.cifId, 10) +
                    TextLayout::left(account.solId, 9) + "   " +
                    TextLayout::left(shown(account.sheetRow, BenAcno, "null"), 11) +
                    shown(account.sheetRow, Solid, "null"));
    report.close();
    return report.path();
}

std::filesystem::path NodalReports::unknownOffices(const std::vector<std::pair<std::string, std::string>>& pairs) const
{
    reports::ReportFile report(pathFor("Wrong Solid_fundara_code_"));
    report.line();
    report.line();
    report.line("Excel having Wrong Solid / Fundaracode ");
    report.line(TextLayout::separator(38));
    report.line("    Details in Excel Sheet");
    report.line(TextLayout::separator(37));
    report.line("  Pocode    |   SolID      | ");
    report.line(TextLayout::separator(36));
    for (const auto& [code, sol] : pairs)
        report.line(TextLayout::left(code, 15) + sol);
    report.close();
    return report.path();
}

}  // namespace pensora::nodal
