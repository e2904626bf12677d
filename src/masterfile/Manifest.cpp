#include "masterfile/Manifest.h"

#include "masterfile/FileDigest.h"
#include "masterfile/LocalTime.h"
#include "reports/ReportFile.h"
#include "reports/TextLayout.h"

#include <unistd.h>

namespace pensora::masterfile {

namespace {

using reports::TextLayout;

std::string workstation()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "(unknown)";
    return name;
}

long long totalOf(const Manifest& manifest)
{
    long long total = 0;
    for (const auto& [part, records] : manifest.parts)
        total += records;
    return total;
}

}  // namespace

std::vector<std::pair<std::string, long long>> Manifest::officesOf(sql::Connection& server)
{
    std::vector<std::pair<std::string, long long>> offices;
    auto rows = server.query("select Fundara_Code, so_name, count(*) from post.dbo.state_master "
                             "group by Fundara_Code, so_name order by Fundara_Code");
    for (; !rows->atEnd(); rows->next())
        offices.emplace_back(rows->value(size_t{0}).toTrimmedText() + " " + rows->value(size_t{1}).toTrimmedText(),
                             rows->value(size_t{2}).toInteger().value_or(0));
    return offices;
}

void Manifest::write(const std::filesystem::path& file) const
{
    reports::ReportFile out(file);
    out.line("Part files sent by " + officeName + " (" + pincode + ")");
    out.line("Written on       : " + localTime("%d/%m/%Y %H:%M:%S"));
    out.line("Workstation      : " + workstation());
    out.line("Workbook         : " + workbook.string());
    out.line("Workbook SHA-256 : " + sha256OfFile(workbook));
    out.line("Records          : " + std::to_string(totalOf(*this)));
    out.line();
    out.line("Records per office:");
    for (const auto& [office, records] : recordsPerOffice)
        out.line("  " + TextLayout::left(office, 40) + " " + TextLayout::right(std::to_string(records), 7));
    out.line();
    out.line("Part files:");
    for (const auto& [part, records] : parts)
        out.line("  " + part.filename().string() + "  " + std::to_string(records) + " records  SHA-256 " +
                 sha256OfFile(part));
    out.line();
    out.line("Names cut to their column: " +
             (namesCut == 0 ? std::string("none")
                            : std::to_string(namesCut) + ", listed in " + namesCutReport.value_or("").string()));
    out.line("Workbook rows refused: " +
             (rowsRefused.empty() ? std::string("none") : std::to_string(rowsRefused.size())));
    for (const auto& row : rowsRefused)
        out.line("  " + row);
    out.close();
}

std::string sentMessage(const Manifest& manifest, const std::filesystem::path& manifestFile)
{
    long long records = totalOf(manifest);
    std::string text;
    if (records == 0) {
        text = "No beneficiary of the workbook matched: the part file " +
               (manifest.parts.empty() ? std::string() : manifest.parts.front().first.string()) + " holds no record.";
    } else {
        text = std::to_string(records) + " records written in " + std::to_string(manifest.parts.size()) +
               " part file(s):";
        for (const auto& [part, count] : manifest.parts)
            text += "\n" + part.string();
    }
    text += "\nWhat was sent: " + manifestFile.string();
    if (manifest.namesCutReport)
        text += "\nNames cut to their column (" + std::to_string(manifest.namesCut) +
                "): " + manifest.namesCutReport->string();
    return text;
}

}  // namespace pensora::masterfile
