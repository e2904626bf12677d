#include "masterfile/PensionIdChecks.h"

#include "app/ProgramFolder.h"
#include "masterfile/LocalTime.h"
#include "reports/ReportFile.h"
#include "reports/TextLayout.h"
#include "sql/SqlText.h"
#include "sql/Utf8.h"
#include "sql/Value.h"

#include <algorithm>
#include <strings.h>

namespace pensora::masterfile {

namespace {

using reports::TextLayout;

const char* const liveSsp = "actype in ('H1','H2') and acstatus in ('o', 'ti','s','f','p')";

// A report of findings: its heading block (an empty line, the title, a rule, the column
// headings, the rule) goes in before the first row, so a report that finds nothing is empty.
class FindingsReport {
public:
    FindingsReport(const std::string& fileName, std::string title, size_t rule, std::string headings)
        : file_(app::ProgramFolder::file(fileName)), title_(std::move(title)), rule_(rule),
          headings_(std::move(headings))
    {
    }

    void row(const std::string& line)
    {
        if (rows_++ == 0) {
            file_.line();
            file_.line(title_);
            file_.line(TextLayout::separator(rule_));
            file_.line(headings_);
            file_.line(TextLayout::separator(rule_));
        }
        file_.line(line);
    }

    long long close()
    {
        file_.close();
        return rows_;
    }
    const std::filesystem::path& path() const { return file_.path(); }

private:
    reports::ReportFile file_;
    std::string title_;
    size_t rule_;
    std::string headings_;
    long long rows_ = 0;
};

// A field of a row: the value (trimmed), cut to a length first when `cut` is set, padded to `width`.
struct Field {
    std::string_view value;
    size_t width = 0;
    size_t cut = 0;
};

std::string_view shown(const Field& field)
{
    std::string_view value = sql::trimmedView(field.value);
    return field.cut ? value.substr(0, sql::utf8Offset(value, field.cut)) : value;
}

// Blanks before (`alignRight`) or after the text up to the width; a longer text stays whole.
void appendPadded(std::string& line, std::string_view text, size_t width, bool alignRight)
{
    size_t used = TextLayout::length(text);
    size_t blanks = used < width ? width - used : 0;
    if (alignRight)
        line.append(blanks, ' ');
    line.append(text);
    if (!alignRight)
        line.append(blanks, ' ');
}

// The first value right-aligned in its width and two blanks, the middle ones left-aligned in
// theirs, the last one as it is. A middle value longer than its width (a scheme name beyond ten
// characters) is written whole with one blank after it: the report is finished, never stopped
// after the part files, and no column runs into the next. Built in one string, without a copy of
// each value: the difference reports run to a line per account.
std::string rowLine(const Field& first, std::initializer_list<Field> middle, const Field& last)
{
    std::string line;
    appendPadded(line, shown(first), first.width, true);
    line += "  ";
    for (const auto& field : middle) {
        std::string_view value = shown(field);
        appendPadded(line, value, field.width, false);
        if (TextLayout::length(value) > field.width)
            line += ' ';
    }
    line.append(shown(last));
    return line;
}

std::string at(const sql::ResultSet& rows, size_t column) { return rows.value(column).toText(); }

}  // namespace

std::unique_ptr<sql::ResultSet> PensionIdChecks::open(const std::string& statement)
{
    statements_.current = statement;
    return server_.query(statement);
}

std::vector<RegisteredOffice> PensionIdChecks::registeredOffices(const std::string& query)
{
    std::vector<RegisteredOffice> offices;
    auto rows = open(query);
    const auto& columns = rows->columns();
    bool named = std::any_of(columns.begin(), columns.end(),
                             [](const sql::Column& column) { return strcasecmp(column.name.c_str(), "poname") == 0; });
    for (; !rows->atEnd(); rows->next())
        offices.push_back({rows->value("pocode").toTrimmedText(),
                           named ? rows->value("poname").toTrimmedText() : std::string(),
                           sql::databaseName(rows->value("dbname").toTrimmedText())});
    return offices;
}

bool PensionIdChecks::stop(long long rows, const std::string& message)
{
    if (rows == 0)
        return true;
    person_.inform(message, "Info Done");
    person_.showReport(lastReport_);
    return false;
}

bool PensionIdChecks::nonNumericIds()
{
    FindingsReport report("jobdisc.txt", "Pension ID having non numeric values", 80,
                          "    Account No.  Poname                            Pocode          Jobcard  ");
    lastReport_ = report.path();
    for (const auto& office : registeredOffices()) {
        const std::string& db = office.database;
        auto rows = open(" select * from (select a.acctno AS acctno,isnull(Jobcardno,'0') as jobcardno  from (select "
                         "acctno,pocode" " from " + db + ".dcl.indexreg  where actype in ('H1','H2')) a inner join " +
                         db + ".dcl.nregs_jobcard_acctno b on a.acctno = b.acctno) a  where jobcardno  like "
                              "'%[^0-9]%'or LEN(rtrim(jobcardno)) >10");
        for (; !rows->atEnd(); rows->next())
            report.row(rowLine({at(*rows, 0), 15}, {{office.name, 35, 33}, {office.code, 15}}, {at(*rows, 1)}));
    }
    return stop(report.close(), "First enter correct SSP ID number for this offices and then retry.......");
}

bool PensionIdChecks::accountsWithSeveralIds()
{
    FindingsReport report("accduplicate.txt", "Duplicate Account Number in Jobcard / Pension Details", 52,
                          "    Account No.    Pocode         jobcardno");
    lastReport_ = report.path();
    std::string repeated, ids;
    for (const auto& office : registeredOffices("select pocode,dbname from post.dbo.POs ")) {
        const std::string& db = office.database;
        repeated += std::string(repeated.empty() ? "" : " union all") + " select acctno from " + db +
                    ".dcl.nregs_jobcard_acctno group by acctno having count(acctno) >1 ";
        ids += std::string(ids.empty() ? "" : " union all") + "   select acctno,  '" + sql::quoted(office.code) +
               "' as pocode,jobcardno from   " + db + ".dcl.nregs_jobcard_acctno where acctno in (select acctno from " +
               db + ".dcl.indexreg where " + liveSsp + ")";
    }
    statements_.second = ids;
    auto rows = open(" select acctno, pocode, jobcardno from (" + ids + ") a where acctno in (" + repeated +
                     ") order by acctno");
    for (; !rows->atEnd(); rows->next())
        report.row(rowLine({at(*rows, 0), 15}, {{at(*rows, 1), 20}}, {at(*rows, 2)}));
    return stop(report.close(),
                "Duplicate Account numbers found in Jobcard / Pension ID details . Hence exits " + report.path().string());
}

bool PensionIdChecks::idsOnSeveralAccounts()
{
    FindingsReport report("jobcardduplicate.txt", "Duplicate Jobcard exists in the Account details", 52,
                          "    Jobcard NO.      Account No.    Pocode         ");
    lastReport_ = report.path();
    std::string repeated, ids;
    for (const auto& office : registeredOffices("select pocode,dbname from post.dbo.POs ")) {
        const std::string& db = office.database;
        repeated += std::string(repeated.empty() ? "" : " union all") +
                    " select jobcardno from  (select acctno,jobcardno from " + db + ".dcl.nregs_jobcard_acctno  where " +
                    " acctno in (select acctno  from " + db + ".dcl.indexreg where actype in ('H1','H2') and acstatus " +
                    " in ('o', 'ti','s','f','p'))) a group by jobcardno  having count(jobcardno) >1 ";
        ids += std::string(ids.empty() ? "" : " union all") + " select acctno, '" + sql::quoted(office.code) +
               "' as pocode,jobcardno from " + db + ".dcl.nregs_jobcard_acctno " +
               " where acctno in (select acctno from " + db + ".dcl.indexreg where " + liveSsp + ") ";
    }
    statements_.second = ids;
    auto rows = open(" select jobcardno, acctno, pocode from (" + ids + ") a where jobcardno in (" + repeated + ")");
    for (; !rows->atEnd(); rows->next())
        report.row(rowLine({at(*rows, 0), 15}, {{at(*rows, 1), 20}}, {at(*rows, 2)}));
    return stop(report.close(), "Duplicate Job Cards  found in Accounts details . Hence exits " + report.path().string());
}

bool PensionIdChecks::idsLongerThanNine(const std::vector<RegisteredOffice>& offices)
{
    FindingsReport report("fundarajobdisc.txt", "Jobcard ID in Fundarapost is having more than nine characters", 80,
                          "    Account No.  Name                            Pocode          Jobcard  ");
    lastReport_ = report.path();
    for (const auto& office : offices) {
        const std::string& db = office.database;
        auto rows = open("select a.acctno as acctno, name,pocode,jobcardno from (select acctno,name1 as name,pocode "
                         "from " + db + ".dcl.indexreg  where actype in ('H1','H2') ) a " +
                         " inner join (select acctno,jobcardno from " + db +
                         ".dcl.nregs_jobcard_acctno where len(rtrim(jobcardno)) >9 ) b on a.acctno = b.acctno");
        for (; !rows->atEnd(); rows->next())
            report.row(rowLine({at(*rows, 0), 15}, {{at(*rows, 1), 35, 33}, {at(*rows, 2), 15}}, {at(*rows, 3)}));
    }
    return stop(report.close(),
                "First enter correct Jobcard Number in Fundara post for this offices and then retry.......");
}

// A State_temp row without Ben_ID (a blank sheet row) is left out of the list: NOT IN against a
// list holding a null is never true, and the report would always come out empty.
std::filesystem::path PensionIdChecks::accountsMissingInStateData(const std::string& stamp)
{
    FindingsReport report("Missing_in_StateData_" + stamp + ".txt",
                          " Account details missing in State Government Data as on " + localTime("%d/%m/%Y"), 97,
                          "    Account No.  Holder Name                Poname                Opendate   Actype  Pension ID ");
    lastReport_ = report.path();
    statements_.second.clear();
    auto rows = open(" select acctno,name,poname,convert(varchar(10),opendate,103) as opendate,actype,jobcardno from"
                     " (select * from post.dbo.qor_temp  where jobcardno not in (select Ben_ID   from "
                     "post.dbo.State_temp where Ben_ID is not null)) a inner join"
                     " (select * from post.dbo.POs )b  on a.pocode = b.PoCode  order by jobcardno ");
    // The account type (at most 3 characters) has a width of 4 and four blanks after it.
    for (; !rows->atEnd(); rows->next())
        report.row(rowLine({at(*rows, 0), 15},
                           {{at(*rows, 1), 27, 25}, {at(*rows, 2), 22, 20}, {at(*rows, 3), 12}, {at(*rows, 4), 8}},
                           {at(*rows, 5)}));
    if (report.close() > 0) {
        person_.inform("Account Details avaialble in Fundarapost by not available in State Government, to see the "
                       "details open " + report.path().string(), "Info Done");
        person_.showReport(report.path());
    }
    return report.path();
}

std::filesystem::path PensionIdChecks::beneficiariesMissingInFundarapost(const std::string& stamp)
{
    FindingsReport report("Missing_in_Fundarapost_" + stamp + ".txt",
                          " Account details missing in Fundarapost Data as on " + localTime("%d/%m/%Y"), 106,
                          "      Pen ID  District Name              Village Name               Scheme   Pensioner Name ");
    lastReport_ = report.path();
    auto rows = open("select Ben_ID, District,Village_Name, scheme, Pensioner_name_english  from post.dbo.state_temp  "
                     "where   Ben_ID  not in (select jobcardno   from post.dbo.qor_temp ) order by Ben_ID");
    for (; !rows->atEnd(); rows->next())
        report.row(rowLine({at(*rows, 0), 12}, {{at(*rows, 1), 27, 25}, {at(*rows, 2), 27, 25}, {at(*rows, 3), 10}},
                           {at(*rows, 4), 0, 30}));
    if (report.close() > 0) {
        person_.inform("Account Details avaialble in State Government by not available in Fundarapost, to see the "
                       "details open " + report.path().string(), "Info Done");
        person_.showReport(report.path());
    }
    return report.path();
}

}  // namespace pensora::masterfile
