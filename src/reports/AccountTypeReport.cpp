#include "reports/AccountTypeReport.h"

#include "app/ProgramFolder.h"
#include "reports/ReportFile.h"
#include "reports/TextLayout.h"
#include "sql/SqlError.h"
#include "sql/SqlText.h"

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace pensora::reports {

namespace {

constexpr std::size_t separatorLength = 88;
const std::string failureTitle = "KX - Utility";

std::string ownOfficeQuery() { return "SELECT pocode,poname,pocategory FROM POST.DCL.DEFAULT_PO_NAME"; }

// The accounts of one type joined with their jobcards; an account without a jobcard stays.
std::string accountsWithJobcards(const std::string& indexregSource, const std::string& jobcardDatabase,
                                 const std::string& type)
{
    return " (select acctno , name1 as name, opendate from " + indexregSource + " where actype = '" +
           sql::quoted(type) + "' ) a left outer join " + jobcardDatabase +
           ".dcl.nregs_jobcard_acctno  b on a.acctno = b.acctno";
}

std::string detailQuery(const std::string& database, const std::string& type)
{
    const std::string db = sql::databaseName(database);
    return "select a.acctno as acctno,name,opendate,isnull(Jobcardno,'') as jobcardno   from " +
           accountsWithJobcards(db + ".dcl.indexreg", db, type);
}

std::string accountLine(const sql::ResultSet& row)
{
    return TextLayout::right(row.value(0).toTrimmedText(), 12) + "  " +
           TextLayout::left(TextLayout::cut(row.value(1).toTrimmedText(), 35), 37) +
           TextLayout::left(TextLayout::date(row.value(2)), 12) + TextLayout::cut(row.value(3).toTrimmedText(), 12);
}

}  // namespace

std::filesystem::path AccountTypeReport::reportPath() { return app::ProgramFolder::file("accountreport.txt"); }

sql::DateTime AccountTypeReport::today()
{
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0};
}

OfficeChoice AccountTypeReport::offices(sql::Connection& connection)
{
    OfficeChoice choice;
    auto own = connection.query(ownOfficeQuery());
    if (own->empty())
        return choice;
    choice.known = true;
    choice.selected = own->value(1).toTrimmedText();
    choice.names.push_back(choice.selected);
    choice.headOffice = own->value(2).toTrimmedText() == "H";
    if (!choice.headOffice)
        return choice;
    auto subOffices =
        connection.query("select a.poname from post.dcl.poinfo a, post.dcl.sodb_name b where a.pocode=b.pocode");
    for (; !subOffices->atEnd(); subOffices->next())
        choice.names.push_back(subOffices->value(0).toTrimmedText());
    return choice;
}

bool AccountTypeReport::run(const Request& request)
{
    try {
        return runChecked(request);
    } catch (const sql::SqlError& error) {
        operator_.alert(error.message() + " " + error.statement(), failureTitle);
    } catch (const ReportFileError& error) {
        operator_.alert(error.what(), failureTitle);
    } catch (const std::invalid_argument& error) {  // a database name that is no plain identifier
        operator_.alert(error.what(), failureTitle);
    }
    return false;
}

bool AccountTypeReport::runChecked(const Request& request)
{
    std::string officeName = sql::trimmed(request.officeName);
    std::optional<Office> chosen = registeredOffice(officeName);
    if (!request.summary) {
        if (!chosen) {
            operator_.alert("The office " + officeName + " is not in the register of post offices.", failureTitle);
            return false;
        }
        if (!requireDatabase(*chosen))
            return false;
        writeDetailed(request, chosen->database);
    } else if (!writeSummary(request, chosen)) {
        return false;
    }
    operator_.showReport(reportPath());
    return true;
}

std::optional<AccountTypeReport::Office> AccountTypeReport::registeredOffice(const std::string& name)
{
    auto found =
        connection_.query("select pocode,poname,dbname from post.dbo.pos where poname = '" + sql::quoted(name) + "'");
    if (found->empty())
        return std::nullopt;
    return Office{name, found->value(2).toTrimmedText()};
}

bool AccountTypeReport::databaseExists(const std::string& database)
{
    return !connection_.query("SELECT * FROM sysdatabases WHERE name = '" + sql::quoted(database) + "' ")->empty();
}

bool AccountTypeReport::requireDatabase(const Office& office)
{
    if (databaseExists(office.database))
        return true;
    operator_.alert("The database " + office.database + " of the office " + office.name +
                        " does not exist on the server.",
                    failureTitle);
    return false;
}

void AccountTypeReport::writeDetailed(const Request& request, const std::string& database)
{
    ReportFile report(reportPath());
    auto accounts = connection_.query(detailQuery(database, request.type.code));
    if (accounts->empty()) {
        report.close();
        return;
    }
    report.line(" Office Name : " + sql::trimmed(request.officeName));
    report.line();
    report.line("Account details for " + request.type.label + " as on " + TextLayout::date(request.asOn));
    report.line(TextLayout::separator(separatorLength));
    report.line("     Account | Holder Name                         | Opened    |Pension         ");
    report.line("     Number  |                                     |   Date    |ID              ");
    report.line(TextLayout::separator(separatorLength));
    for (; !accounts->atEnd(); accounts->next())
        report.line(accountLine(*accounts));
    report.line(TextLayout::separator(separatorLength));
    report.line("Total Number of accounts :" +
                std::to_string(countAccounts(sql::databaseName(database) + ".dcl.indexreg", sql::databaseName(database),
                                             request.type.code)));
    report.close();
}

bool AccountTypeReport::writeSummary(const Request& request, const std::optional<Office>& chosen)
{
    auto own = connection_.query(ownOfficeQuery());
    if (own->empty()) {
        operator_.alert("The own office of this installation is not known on the server "
                        "(post.dcl.default_po_name is empty); no summary can be made.",
                        failureTitle);
        return false;
    }
    if (own->value(2).toTrimmedText() == "H")
        return writeHeadOfficeSummary(request);
    // A sub office counts its own accounts; the jobcards come from the chosen office's database.
    if (!chosen) {
        operator_.alert("The office " + sql::trimmed(request.officeName) +
                            " is not in the register of post offices.",
                        failureTitle);
        return false;
    }
    if (!requireDatabase(*chosen))
        return false;
    ReportFile report(reportPath());
    report.line("Summary of " + request.type.label + " type of accounts  : " +
                std::to_string(countAccounts(" post.dcl.indexreg", sql::databaseName(chosen->database), request.type.code)));
    report.close();
    return true;
}

bool AccountTypeReport::writeHeadOfficeSummary(const Request& request)
{
    std::vector<Office> offices;
    auto registered = connection_.query("select pocode,poname,dbname from post.dbo.pos ");
    for (; !registered->atEnd(); registered->next())
        offices.push_back({registered->value(1).toTrimmedText(), registered->value(2).toTrimmedText()});
    // Every database is checked before the file is written, so a missing one never leaves half a summary.
    for (const Office& office : offices)
        if (!requireDatabase(office))
            return false;

    ReportFile report(reportPath());
    for (std::size_t i = 0; i < offices.size(); ++i) {
        const Office& office = offices[i];
        const std::string db = sql::databaseName(office.database);
        long long count = countAccounts(db + ".dcl.indexreg", db, request.type.code);
        if (i == 0) {
            report.line("Summary of Account details for " + request.type.label + " as on " +
                        TextLayout::date(request.asOn));
            report.line(TextLayout::separator(separatorLength));
            report.line(" Office Name                       | No.of Accounts        ");
            report.line(TextLayout::separator(separatorLength));
        }
        report.line(TextLayout::left(TextLayout::cut(office.name, 35), 35) + std::to_string(count));
    }
    report.close();
    return true;
}

long long AccountTypeReport::countAccounts(const std::string& indexregSource, const std::string& jobcardDatabase,
                                           const std::string& type)
{
    // An account with several jobcard rows stands once per row in the join: each is counted once.
    auto count = connection_.query("select count(distinct a.acctno)  as tacctno  from " +
                                   accountsWithJobcards(indexregSource, jobcardDatabase, type));
    return count->empty() ? 0 : count->value(0).toInteger().value_or(0);
}

}  // namespace pensora::reports
