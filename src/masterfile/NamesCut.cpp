#include "masterfile/NamesCut.h"

#include "reports/ReportFile.h"
#include "reports/TextLayout.h"
#include "sql/SqlText.h"

#include <set>

namespace pensora::masterfile {

namespace {

using reports::TextLayout;

constexpr size_t ruleWidth = 110;

std::string text(const sql::ResultSet& rows, size_t column)
{
    const sql::Value& value = rows.value(column);
    return value.isNull() ? std::string() : value.toTrimmedText();
}

void addWhenCut(std::vector<CutName>& names, std::string account, std::string office, const std::string& whole,
                size_t width)
{
    if (TextLayout::length(whole) <= width)
        return;
    names.push_back({std::move(account), std::move(office), whole, sql::trimmed(TextLayout::cut(whole, width))});
}

}  // namespace

std::vector<CutName> NamesCut::inMasterFile(sql::Connection& server, const std::vector<RegisteredOffice>& offices)
{
    std::vector<CutName> names;
    for (const auto& office : offices) {
        auto holders = server.query("select acctno, name1 from " + office.database +
                                    ".dcl.indexreg where actype in ('H1','H2') and len(name1) > " +
                                    std::to_string(HolderWidth) +
                                    " and acctno in (select Ben_ACNO from post.dbo.state_master)");
        for (; !holders->atEnd(); holders->next())
            addWhenCut(names, text(*holders, 0), office.code, text(*holders, 1), HolderWidth);
    }
    std::set<std::string> headOffices;
    auto sent = server.query("select PoCode, Poname, HoName from post.dbo.pos where PoCode in "
                             "(select Fundara_Code from post.dbo.state_master) order by PoCode");
    for (; !sent->atEnd(); sent->next()) {
        addWhenCut(names, "", text(*sent, 0), text(*sent, 1), OfficeWidth);
        if (headOffices.insert(text(*sent, 2)).second)
            addWhenCut(names, "", "(HO)", text(*sent, 2), OfficeWidth);
    }
    return names;
}

void NamesCut::writeReport(const std::filesystem::path& file, const std::vector<CutName>& names)
{
    reports::ReportFile report(file);
    report.line();
    report.line("Names cut to the width of their column in the part files");
    report.line(TextLayout::separator(ruleWidth));
    report.line("    Account No.  Office      Whole name                                          Kept");
    report.line(TextLayout::separator(ruleWidth));
    for (const auto& name : names) {
        std::string whole = TextLayout::left(name.whole, 51);
        report.line(TextLayout::right(name.account, 15) + "  " + TextLayout::left(name.office, 11) + " " + whole +
                    " " + name.kept);
    }
    report.close();
}

}  // namespace pensora::masterfile
