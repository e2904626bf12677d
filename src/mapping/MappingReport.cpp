#include "mapping/MappingReport.h"

#include "app/ProgramFolder.h"
#include "mapping/Failure.h"
#include "reports/ReportFile.h"
#include "reports/TextLayout.h"
#include "sql/SqlText.h"

#include <vector>

namespace pensora::mapping {

namespace {

using reports::TextLayout;

constexpr size_t FooterLength = 59;

struct Section {
    const char* heading;
    size_t separatorAbove;
    size_t separatorBelow;
    const char* columns1;
    std::string columns2;
};

const Section confirmedRows{" Kivo VAQ Data Mapped with Fundara Post Code", 65, 66,
                            "Postoffice Name                   Pincode   VAQ   FundaraPost     ",
                            "                                            Code     Code         "};
const Section openRows{" Kivo VAQ Data  still not mapped in Fundara Post Data", 56, 57,
                       "Postoffice Name                   Pincode   VAQ Code    ", std::string(42, ' ')};
const Section unconfirmedOffices{" Fundara Post Code Still not mapped with Kivo VAQ Data where poname  ", 59, 59,
                                 "Postoffice Name                   FundaraPost     ",
                                 "                                      Code          "};
const Section missingDatabases{" Physical Data not found for the Following offices", 62, 57,
                               "Postoffice Name                   POcode         Database Name", std::string(50, ' ')};

void writeHeading(reports::ReportFile& report, const Section& section)
{
    report.line();
    report.line(section.heading);
    report.line(TextLayout::separator(section.separatorAbove));
    report.line(section.columns1);
    report.line(section.columns2);
    report.line(TextLayout::separator(section.separatorBelow));
}

void writeFooter(reports::ReportFile& report)
{
    report.line(TextLayout::separator(FooterLength));
    report.line();
    report.line();
}

// Values trimmed, each left-aligned in its width; the last one unpadded.
std::string row(const sql::ResultSet& rows, const std::vector<size_t>& widths)
{
    std::string line;
    for (size_t column = 0; column < widths.size(); ++column)
        line += TextLayout::left(rows.value(column).toTrimmedText(), widths[column]);
    return line + rows.value(widths.size()).toTrimmedText();
}

// A section of the rows of one query: written only when the query returns a row.
void writeSection(reports::ReportFile& report, sql::Connection& server, const Section& section,
                  const std::string& query, const std::vector<size_t>& widths)
{
    auto rows = server.query(query);
    if (rows->empty())
        return;
    writeHeading(report, section);
    for (; !rows->atEnd(); rows->next())
        report.line(row(*rows, widths));
    writeFooter(report);
}

}  // namespace

std::filesystem::path MappingReport::reportPath() { return app::ProgramFolder::file(FileName); }

bool MappingReport::run()
{
    try {
        write(reportPath());
    } catch (const std::exception& failure) {
        reportFailure(person_, failure, server_);
        return false;
    }
    person_.showReport(reportPath());
    return true;
}

void MappingReport::write(const std::filesystem::path& file)
{
    reports::ReportFile report(file);
    auto headOffice = server_.query("select a.poname ,pincode  from post.dcl.default_po_name a, post.dcl.poinfo b "
                                    "where a.pocode = b.pocode ");
    if (headOffice->empty()) {
        report.close();
        return;
    }
    const std::string hoName = headOffice->value(size_t{0}).toTrimmedText();
    const std::string hoPincode = headOffice->value(size_t{1}).toTrimmedText();
    headOffice.reset();
    report.line("Head Office Name : " + hoName + "-" + hoPincode);
    report.line();
    writeConfirmedRows(report);
    writeOpenRows(report, listNameOfHeadOffice(hoName, hoPincode), hoPincode);
    writeUnconfirmedOffices(report);
    writeMissingDatabases(report);
    report.close();
}

// The list may spell the HO's name otherwise than Fundara Post does; the open rows of this HO
// carry the list's spelling, which the HO's own list row (the one at its pincode that names
// itself as head office) gives.
std::string MappingReport::listNameOfHeadOffice(const std::string& hoName, const std::string& hoPincode)
{
    auto listed = server_.query("select honame from post.dbo.kivo_data where pincode = '" + sql::quoted(hoPincode) +
                                "' and officename = honame");
    return listed->empty() ? hoName : listed->value(size_t{0}).toTrimmedText();
}

void MappingReport::writeConfirmedRows(reports::ReportFile& report)
{
    writeSection(report, server_, confirmedRows,
                 "select officename,pincode,vaqcode,fundaracode  from post.dbo.kivo_data where arrow = 1", {35, 8, 8});
}

void MappingReport::writeOpenRows(reports::ReportFile& report, const std::string& hoName, const std::string& hoPincode)
{
    writeSection(report, server_, openRows,
                 std::string("select officename,pincode,vaqcode from post.dbo.kivo_data where arrow = 0 ") +
                     " and honame = '" + sql::quoted(hoName) + "' and pincode = '" + sql::quoted(hoPincode) + "' ",
                 {35, 8});
}

void MappingReport::writeUnconfirmedOffices(reports::ReportFile& report)
{
    writeSection(report, server_, unconfirmedOffices, "select poname,pocode  from post.dbo.pos where allow = 0 ",
                 {35});
}

void MappingReport::writeMissingDatabases(reports::ReportFile& report)
{
    struct Office {
        std::string name, code, database;
    };
    std::vector<Office> offices;
    for (auto rows = server_.query("select poname,pocode,dbname from post.dbo.pos "); !rows->atEnd(); rows->next())
        offices.push_back({rows->value(size_t{0}).toTrimmedText(), rows->value(size_t{1}).toTrimmedText(),
                           rows->value(size_t{2}).toTrimmedText()});
    if (offices.empty())
        return;
    bool headingWritten = false;
    for (const auto& office : offices) {
        if (!server_.query("SELECT name FROM Master.Dbo.sysdatabases where name='" + sql::quoted(office.database) + "'")
                 ->empty())
            continue;
        if (!headingWritten)
            writeHeading(report, missingDatabases);
        headingWritten = true;
        report.line(TextLayout::left(office.name, 35) + TextLayout::left(office.code, 20) + office.database);
    }
    writeFooter(report);
}

}  // namespace pensora::mapping
