#include "masterfile/PensionIdRule.h"

#include "reports/ReportFile.h"
#include "reports/TextLayout.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace pensora::masterfile {

namespace {

using reports::TextLayout;

constexpr size_t ruleWidth = 100;

bool allDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// What is wrong with the pension ID itself, or nothing.
std::optional<std::string> invalidReason(const std::string& pensionId)
{
    if (pensionId.empty())
        return "no pension ID";
    if (!allDigits(pensionId))
        return "pension ID not a number";
    if (pensionId.find_first_not_of('0') == std::string::npos)
        return "pension ID 0";
    return std::nullopt;
}

std::string repeatReason(const std::vector<RuleFinding>& records)
{
    std::set<std::string> accounts;
    for (const auto& record : records)
        accounts.insert(record.account);
    if (accounts.size() == 1)
        return "on " + std::to_string(records.size()) + " records of one account";
    return "on " + std::to_string(accounts.size()) + " accounts";
}

// Numbers in their order: a shorter run of digits is the smaller number.
bool before(const RuleFinding& a, const RuleFinding& b)
{
    if (a.pensionId.size() != b.pensionId.size())
        return a.pensionId.size() < b.pensionId.size();
    if (a.pensionId != b.pensionId)
        return a.pensionId < b.pensionId;
    if (a.account != b.account)
        return a.account < b.account;
    return a.officeCode < b.officeCode;
}

}  // namespace

std::vector<RuleFinding> PensionIdRule::findings(sql::Connection& server)
{
    std::vector<RuleFinding> found, numbered;
    for (auto rows = server.query(Query); !rows->atEnd(); rows->next()) {
        auto text = [&](size_t column) {
            const sql::Value& value = rows->value(column);
            return value.isNull() ? std::string() : value.toTrimmedText();
        };
        RuleFinding record{text(0), text(1), text(2), text(3), {}};
        if (auto reason = invalidReason(record.pensionId)) {
            record.reason = *reason;
            found.push_back(std::move(record));
        } else {
            numbered.push_back(std::move(record));
        }
    }
    // The records of one pension ID stand together once their positions are sorted: cheaper than
    // moving records of five strings, or a map holding a node and a list for each of a run's
    // sixty thousand IDs.
    std::vector<size_t> order(numbered.size());
    std::iota(order.begin(), order.end(), size_t{0});
    auto idOf = [&](size_t position) -> const std::string& { return numbered[position].pensionId; };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return idOf(a) < idOf(b); });
    for (size_t first = 0, last = 0; first < order.size(); first = last) {
        while (last < order.size() && idOf(order[last]) == idOf(order[first]))
            ++last;
        if (last - first < 2)
            continue;
        std::vector<RuleFinding> records;
        for (size_t i = first; i < last; ++i)
            records.push_back(std::move(numbered[order[i]]));
        std::string reason = repeatReason(records);
        for (auto& record : records) {
            record.reason = reason;
            found.push_back(std::move(record));
        }
    }
    std::sort(found.begin(), found.end(), before);
    return found;
}

void PensionIdRule::writeReport(const std::filesystem::path& file, const std::vector<RuleFinding>& findings)
{
    reports::ReportFile report(file);
    report.line();
    report.line("Pension IDs that would give a doubled or a false record: no part file was written");
    report.line(TextLayout::separator(ruleWidth));
    report.line("  Pension ID  Account No.          Office                                  Reason");
    report.line(TextLayout::separator(ruleWidth));
    for (const auto& finding : findings) {
        std::string office = TextLayout::cut(finding.officeCode + " " + finding.officeName, 38);
        report.line(TextLayout::right(finding.pensionId.empty() ? "(none)" : finding.pensionId, 12) + "  " +
                    TextLayout::left(finding.account, 20) + " " + TextLayout::left(office, 40) + finding.reason);
    }
    report.close();
}

std::optional<std::filesystem::path> PensionIdRule::refuse(sql::Connection& server, const std::filesystem::path& folder,
                                                           app::Operator& person)
{
    auto found = findings(server);
    if (found.empty())
        return std::nullopt;
    std::set<std::string> pensionIds;
    for (const auto& finding : found)
        pensionIds.insert(finding.pensionId);
    auto report = folder / ReportName;
    writeReport(report, found);
    person.inform("No part file was written: " + std::to_string(pensionIds.size()) +
                      " pension ID(s) would give a doubled or a false record (" + std::to_string(found.size()) +
                      " records). See " + report.string(),
                  "Info Done");
    person.showReport(report);
    return report;
}

}  // namespace pensora::masterfile
