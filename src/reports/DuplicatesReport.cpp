#include "reports/DuplicatesReport.h"

#include "app/ProgramFolder.h"
#include "reports/ReportFile.h"
#include "reports/TextLayout.h"
#include "sql/SqlError.h"
#include "sql/SqlText.h"

#include <functional>
#include <stdexcept>

namespace pensora::reports {

namespace {

using OfficePart = std::function<std::string(const DuplicatesReport::Office&)>;

std::string unionOf(const std::vector<DuplicatesReport::Office>& offices, const OfficePart& part)
{
    std::string joined;
    for (std::size_t i = 0; i < offices.size(); ++i)
        joined += (i == 0 ? "" : " union all") + part(offices[i]);
    return joined;
}

std::string duplicateAccountsPart(const DuplicatesReport::Office& office)
{
    return " select acctno from " + office.database +
           ".dcl.nregs_jobcard_acctno group by acctno having count(acctno) >1 ";
}

std::string jobcardRowsPart(const DuplicatesReport::Office& office)
{
    return " select acctno, '" + sql::quoted(office.code) + "' as pocode,jobcardno from " + office.database +
           ".dcl.nregs_jobcard_acctno ";
}

std::string jobcardNumbersPart(const DuplicatesReport::Office& office)
{
    return " select jobcardno from " + office.database + ".dcl.nregs_jobcard_acctno";
}

std::string namesPart(const DuplicatesReport::Office& office)
{
    return " select name1,acctno,pocode,addr1,addr2 from " + office.database + ".dcl.indexreg where name1 in " +
           " (select name1 from " + office.database +
           ".dcl.indexreg where  actype in ('H1', 'H2') and acstatus in ('o', 'ti', 'f', 's', 'p'))";
}

std::string text(const sql::ResultSet& row, std::size_t column) { return row.value(column).toTrimmedText(); }

std::string cutText(const sql::ResultSet& row, std::size_t column, std::size_t width)
{
    return TextLayout::cut(text(row, column), width);
}

struct Layout {
    std::vector<std::string> header;
    std::function<std::string(const sql::ResultSet&)> row;
};

Layout layoutOf(DuplicateSearch search)
{
    const std::string line52 = TextLayout::separator(52);
    switch (search) {
    case DuplicateSearch::AccountNumber:
        return {{"", "Duplicate Account Number in Jobcard / Pension Details", line52,
                 "   Account No.   Pocode            jobcardno", line52},
                [](const sql::ResultSet& row) {
                    return TextLayout::right(text(row, 0), 15) + "  " + TextLayout::left(text(row, 1), 20) +
                           text(row, 2);
                }};
    case DuplicateSearch::Jobcard:
        return {{"", "Duplicate Jobcard exists in the Account details", line52,
                 "    Jobcard NO.  Account No.        Pocode         ", line52},
                [](const sql::ResultSet& row) {
                    return TextLayout::right(text(row, 0), 15) + "  " + TextLayout::left(text(row, 1), 20) +
                           text(row, 2);
                }};
    case DuplicateSearch::HolderName:
        return {{"", "Duplicate Account Holder Number ", TextLayout::separator(155),
                 " Name                                    Account No.  Pocode              Address1         "
                 "                    Address2",
                 TextLayout::separator(156)},
                [](const sql::ResultSet& row) {
                    return TextLayout::left(cutText(row, 0, 35), 37) + TextLayout::right(text(row, 1), 15) + "  " +
                           TextLayout::left(text(row, 2), 20) + TextLayout::left(cutText(row, 3, 35), 37) +
                           cutText(row, 4, 35);
                }};
    case DuplicateSearch::None: break;
    }
    return {};
}

}  // namespace

std::string DuplicatesReport::statement(DuplicateSearch search, const std::vector<Office>& offices)
{
    switch (search) {
    case DuplicateSearch::AccountNumber:
        return " select acctno, pocode, jobcardno from (" + unionOf(offices, jobcardRowsPart) +
               ") a where acctno in (" + unionOf(offices, duplicateAccountsPart) + ") order by acctno";
    case DuplicateSearch::Jobcard:
        return " select jobcardno, acctno, pocode from (" + unionOf(offices, jobcardRowsPart) +
               ") a where jobcardno in (" + "select jobcardno from (" + unionOf(offices, jobcardNumbersPart) +
               ") a group by jobcardno having count(jobcardno) >1 " + ")";
    case DuplicateSearch::HolderName:
        return " select name1,acctno,pocode,addr1,addr2 from (" + unionOf(offices, namesPart) + ") a  order by name1";
    case DuplicateSearch::None: break;
    }
    return {};
}

std::filesystem::path DuplicatesReport::statementFile() { return app::ProgramFolder::file("errreport.txt"); }

std::filesystem::path DuplicatesReport::reportPath(DuplicateSearch search)
{
    switch (search) {
    case DuplicateSearch::AccountNumber: return app::ProgramFolder::file("accduplicate.txt");
    case DuplicateSearch::Jobcard: return app::ProgramFolder::file("jobcardduplicate.txt");
    case DuplicateSearch::HolderName: return app::ProgramFolder::file("Nameduplicate.txt");
    case DuplicateSearch::None: break;
    }
    return {};
}

bool DuplicatesReport::run(DuplicateSearch search)
{
    lastStatement_.clear();
    failed_ = false;
    std::string description;
    try {
        return runChecked(search);
    } catch (const sql::SqlError& error) {
        description = error.message();
    } catch (const std::exception& error) {  // a file error, or a database name that is no plain identifier
        description = error.what();
    }
    failed_ = true;
    operator_.alert(description + lastStatement_ + "Send the errreport.txt from the installation folder for solution",
                    "KX - Utility");
    return false;
}

bool DuplicatesReport::runChecked(DuplicateSearch search)
{
    ReportFile statementLog(statementFile());
    std::vector<Office> offices = registeredOffices();
    if (search == DuplicateSearch::None || offices.empty()) {
        statementLog.close();  // created empty, as every run creates it
        operator_.inform(search == DuplicateSearch::None ? NoSearchMessage : NoOfficeMessage, InfoTitle);
        return false;
    }

    ReportFile report(reportPath(search));
    lastStatement_ = statement(search, offices);
    statementLog.line(lastStatement_);
    statementLog.close();

    auto rows = connection_.query(lastStatement_);
    if (rows->empty()) {
        report.close();
        operator_.inform(NothingFoundMessage, InfoTitle);
        return false;
    }
    Layout layout = layoutOf(search);
    for (const std::string& line : layout.header)
        report.line(line);
    for (; !rows->atEnd(); rows->next())
        report.line(layout.row(*rows));
    report.close();
    operator_.showReport(report.path());
    return true;
}

std::vector<DuplicatesReport::Office> DuplicatesReport::registeredOffices()
{
    lastStatement_ = "select pocode,dbname from post.dbo.POs ";
    std::vector<Office> offices;
    auto rows = connection_.query(lastStatement_);
    for (; !rows->atEnd(); rows->next())
        offices.push_back({text(*rows, 0), sql::databaseName(text(*rows, 1))});
    lastStatement_.clear();
    return offices;
}

}  // namespace pensora::reports
