#include "nodal/NodalRun.h"

#include "app/StartupSequence.h"
#include "masterfile/BeneficiaryImport.h"
#include "masterfile/EarlierParts.h"
#include "masterfile/LocalTime.h"
#include "masterfile/PensionIdRule.h"
#include "reports/ReportFile.h"
#include "sql/SqlError.h"
#include "sql/SqlText.h"
#include "workbook/WorkbookReader.h"

#include <algorithm>
#include <map>

namespace pensora::nodal {

namespace {

bool allowedHeading(const std::string& heading)
{
    for (const char* allowed : headings())
        if (heading == allowed)
            return true;
    return false;
}

// The sheet's headings as the Excel driver names its fields: a heading that stands a second
// time gets a number after it, so that every field has a name of its own.
void numberRepeatedHeadings(workbook::Sheet& sheet)
{
    std::map<std::string, int> seen;
    for (auto& heading : sheet.headings) {
        int times = seen[heading]++;
        if (times > 0)
            heading += std::to_string(times);
    }
}

}  // namespace

NodalInstallation NodalInstallation::read(sql::Connection& server, const std::filesystem::path& folder)
{
    auto office = server.query("select a.pocategory,a.poname,b.pincode from post.dcl.default_po_name a, "
                               "post.dcl.poinfo b where a.pocode = b.pocode ");
    if (office->empty())
        throw std::runtime_error("Information related to Post office not avaialbel in Fundarapost hence exits...");
    return {folder, office->value(size_t{1}).toTrimmedText(), office->value(size_t{2}).toTrimmedText()};
}

NodalRun::NodalRun(sql::Connection& server, store::SettingsStore& store, app::Operator& person,
                   NodalInstallation where)
    : server_(server), tables_(store), person_(person), where_(std::move(where)), reports_(where_.folder)
{
}

RunResult NodalRun::run(const std::string& workbookPath, const RunPlan& plan)
{
    if (auto refusal = partNames().refusal()) {
        person_.inform(*refusal, "Info Done");
        return RunResult::of(RunResult::Outcome::Stopped);
    }
    try {
        // Held to the end of the run: the sheet's checks, the posting and the part files see the
        // working tables as this run leaves them.
        auto lock = store::RunLock::take(server_, plan.name, person_);
        if (!lock)
            return RunResult::of(RunResult::Outcome::Busy);
        return runLocked(workbookPath, plan);
    } catch (const std::exception& failure) {
        return stopped(failure);
    }
}

RunResult NodalRun::runLocked(const std::string& workbookPath, const RunPlan& plan)
{
    reports_.removeLeftovers();
    std::vector<SheetRow> rows;
    try {
        auto sheet = openSheet(workbookPath, plan.used);
        if (!sheet)
            return RunResult::of(RunResult::Outcome::Stopped);
        if (plan.beforeCopy)
            plan.beforeCopy();
        tables_.copySheet(*sheet);
        if (auto refused = plan.check(rows))
            return *refused;
    } catch (const std::exception& failure) {
        return stopped(failure);
    }
    RunResult result = RunResult::of(RunResult::Outcome::Done);
    try {
        result.posted = post(rows, plan);
        current_ = masterfile::PensionIdRule::Query;
        if (auto report = masterfile::PensionIdRule::refuse(server_, where_.folder, person_)) {
            RunResult refused = RunResult::of(RunResult::Outcome::Refused);
            refused.report = report;
            return refused;
        }
        masterfile::Manifest manifest{where_.officeName, where_.officePincode, sql::trimmed(workbookPath), {}, {}, 0,
                                      std::nullopt, {}};
        if (!writeParts(workbookPath, plan.layout, result, manifest))
            return RunResult::of(RunResult::Outcome::Stopped);
        if (plan.afterParts)
            plan.afterParts(rows, result);
        person_.inform(masterfile::sentMessage(manifest, result.manifest), "Info Done");
    } catch (const std::exception& failure) {
        return postingFailed(failure);
    }
    return result;
}

bool NodalRun::pathAccepted(const std::string& path)
{
    std::string clean = sql::trimmed(path);
    if (clean.empty()) {
        person_.inform(PathMissing, PathTitle);
        return false;
    }
    if (!workbook::endsWithIgnoringCase(clean, "xls") && !workbook::endsWithIgnoringCase(clean, ".xlsx")) {
        person_.inform(NotAnExcelFile, PathTitle);
        return false;
    }
    return true;
}

bool NodalRun::headingsAccepted(workbook::Sheet& sheet)
{
    numberRepeatedHeadings(sheet);
    for (const auto& heading : sheet.headings) {
        if (!allowedHeading(heading)) {
            person_.inform(sql::trimmed(heading) + HeadingRefusal, PathTitle);
            person_.inform(HeadersMissing, "Info Done");
            return false;
        }
    }
    return true;
}

std::optional<workbook::Sheet> NodalRun::openSheet(const std::string& path, const std::vector<Column>& used)
{
    if (!pathAccepted(path))
        return std::nullopt;
    workbook::Sheet sheet;
    try {
        sheet = workbook::WorkbookReader().readSheet(sql::trimmed(path), masterfile::BeneficiaryImport::SheetName);
    } catch (const workbook::WorkbookError& error) {
        person_.alert(masterfile::BeneficiaryImport::sheetFailureMessage(error), app::FailureTitle);
        return std::nullopt;
    }
    if (!headingsAccepted(sheet))
        return std::nullopt;
    // Every heading is one of the eight; the run still needs each column it checks and posts.
    for (Column column : used) {
        if (!sheet.column(headings()[column])) {
            person_.inform(std::string("The excel sheet has no column ") + headings()[column] + ".", PathTitle);
            person_.inform(HeadersMissing, "Info Done");
            return std::nullopt;
        }
    }
    return sheet;
}

RunResult NodalRun::refuse(const std::filesystem::path& report, const std::string& message)
{
    person_.inform(message, app::ApplicationTitle);
    person_.showReport(report);
    RunResult result = RunResult::of(RunResult::Outcome::Refused);
    result.report = report;
    return result;
}

std::optional<RunResult> NodalRun::refuseInvalidRows(const std::vector<SheetRow>& rows,
                                                     const std::function<bool(const SheetRow&)>& invalid,
                                                     bool finacle)
{
    std::vector<SheetRow> found;
    for (const auto& row : rows)
        if (invalid(row))
            found.push_back(row);
    if (found.empty())
        return std::nullopt;
    return refuse(reports_.invalidRows(found, finacle), InvalidRows);
}

std::optional<RunResult> NodalRun::refuseRepeatedOrMigrated(const std::vector<SheetRow>& rows)
{
    if (auto refused = refuseRepeatedAccounts())
        return refused;
    if (auto stopped = stopWithoutRows(rows))
        return stopped;
    return refuseMigratedAccounts(rows);
}

std::optional<RunResult> NodalRun::refuseRepeatedAccounts()
{
    auto repeats = tables_.repeatedAccounts();
    if (repeats.empty())
        return std::nullopt;
    return refuse(reports_.repeatedAccounts(repeats), RepeatedInSheet);
}

std::optional<RunResult> NodalRun::refuseMigratedAccounts(const std::vector<SheetRow>& rows)
{
    static const std::string select = "select KX_Account_Number,F_KX_Account_Number,Finacle_Account_Number,CIF_ID,"
                                      "SOL_ID from nregavaq.dbo.finaclemaster where finacle_account_number ";
    // Over a network a query a row is a round trip a row: accounts are asked for many at a time.
    const size_t perQuery = server_.rowsPerStatement();
    std::map<std::string, std::vector<std::string>> recorded;  // by Finacle account number
    for (size_t first = 0; first < rows.size(); first += perQuery) {
        size_t end = std::min(rows.size(), first + perQuery);
        std::string accounts;
        for (size_t i = first; i < end; ++i)
            accounts += std::string(i == first ? "" : ",") + "'" + sql::quoted(rows[i].trimmed(BenAcno)) + "'";
        auto mapped = query(select + (end - first == 1 ? "= " + accounts : "in (" + accounts + ")"));
        for (; !mapped->atEnd(); mapped->next()) {
            std::vector<std::string> text;
            for (size_t column = 0; column < 5; ++column)
                text.push_back(mapped->value(column).toTrimmedText());
            recorded.emplace(text[2], std::move(text));
        }
    }
    std::vector<MigratedAccount> found;
    for (const auto& row : rows) {
        auto match = recorded.find(row.trimmed(BenAcno));
        if (match != recorded.end()) {
            const auto& text = match->second;
            found.push_back({text[0], text[1], text[2], text[3], text[4], row});
        }
    }
    if (found.empty())
        return std::nullopt;
    return refuse(reports_.migratedAccounts(found), AlreadyMigrated);
}

std::optional<RunResult> NodalRun::stopWithoutRows(const std::vector<SheetRow>& rows)
{
    if (!rows.empty())
        return std::nullopt;
    person_.inform(NoFinacleData, app::ApplicationTitle);
    return RunResult::of(RunResult::Outcome::NoData);
}

void NodalRun::execute(const std::string& statement)
{
    current_ = statement;
    server_.execute(statement);
}

std::unique_ptr<sql::ResultSet> NodalRun::query(const std::string& statement)
{
    current_ = statement;
    return server_.query(statement);
}

long long NodalRun::post(const std::vector<SheetRow>& rows, const RunPlan& plan)
{
    // The working tables are emptied and refilled as one change: a failure halfway leaves them
    // as they were, never with part of the sheet.
    sql::Transaction transaction(server_);
    execute("truncate table post.dbo.state_temp");
    execute("truncate table post.dbo.state_master");
    // Over a network each statement is a round trip: rows go many to a statement. A statement
    // refused is posted again row by row, so that the failure names the row's own statement.
    const size_t perStatement = std::max<size_t>(1, std::min(plan.rowsPerStatement, server_.rowsPerStatement()));
    std::span<const SheetRow> all(rows);
    for (size_t done = 0; done < rows.size();) {
        auto group = all.subspan(done, std::min(perStatement, rows.size() - done));
        rowStatement_ = plan.rowsStatement(group);
        try {
            execute(rowStatement_);
        } catch (const sql::SqlError&) {
            if (group.size() == 1)
                throw;
            for (size_t i = 0; i < group.size(); ++i) {
                rowStatement_ = plan.rowsStatement(group.subspan(i, 1));
                execute(rowStatement_);
            }
        }
        size_t before = done;
        done += group.size();
        if (done / 500 != before / 500 || done == rows.size())
            person_.progress("Posting the sheet into State_master", static_cast<long long>(done),
                             static_cast<long long>(rows.size()));
    }
    transaction.commit();
    tables_.keepPassedSheet();
    auto count = query("select count(*) from post.dbo.state_master");
    return count->value(size_t{0}).toInteger().value_or(0);
}

masterfile::PartFileNames NodalRun::partNames() const
{
    return {where_.folder, where_.officeName, where_.officePincode, "", ""};
}

bool NodalRun::writeParts(const std::string& workbookPath, const std::vector<masterfile::XmlElement>& layout,
                          RunResult& result, masterfile::Manifest& manifest)
{
    auto names = partNames();
    names.date = masterfile::localTime("%d%m%Y");
    if (!masterfile::EarlierParts::clear(names, person_))
        return false;
    auto records = query("select * from post.dbo.state_master");
    masterfile::XmlPartWriter writer(layout, names, person_);
    result.parts = writer.write(*records);
    records.reset();
    for (size_t i = 0; i < result.parts.size(); ++i)
        manifest.parts.emplace_back(result.parts[i], writer.recordsPerPart()[i]);
    manifest.workbook = sql::trimmed(workbookPath);
    manifest.recordsPerOffice = masterfile::Manifest::officesOf(server_);
    result.manifest = names.manifest();
    manifest.write(result.manifest);
    return true;
}

RunResult NodalRun::stopped(const std::exception& failure)
{
    person_.alert(app::failureDescription(failure) + current_, app::FailureTitle);
    return RunResult::of(RunResult::Outcome::Failed);
}

void NodalRun::writeStatementFile(const char* name, const std::string& statement) const
{
    if (statement.size() <= 5)
        return;
    try {
        reports::ReportFile file(where_.folder / name);
        file.line(statement);
        file.close();
    } catch (const std::exception&) {
        // The boxes below still name the statement.
    }
}

RunResult NodalRun::postingFailed(const std::exception& failure)
{
    writeStatementFile("errorqry1.txt", rowStatement_);
    writeStatementFile("errorqry.txt", current_);
    std::string description = app::failureDescription(failure);
    const std::string advice = app::serverDetailsAdvice(failure);
    person_.alert(description + current_ + advice, app::FailureTitle);
    person_.alert(description + rowStatement_ + advice, app::FailureTitle);
    return RunResult::of(RunResult::Outcome::Failed);
}

}  // namespace pensora::nodal
