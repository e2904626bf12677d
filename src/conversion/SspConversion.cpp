#include "conversion/SspConversion.h"

#include "app/ProgramFolder.h"
#include "app/StartupSequence.h"
#include "reports/ReportFile.h"
#include "reports/TextLayout.h"
#include "sql/SqlError.h"
#include "sql/SqlText.h"
#include "store/RunLock.h"
#include "store/TrackedConnection.h"
#include "workbook/WorkbookReader.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <stdexcept>

namespace pensora::conversion {

namespace {

bool endsWith(const std::string& text, const std::string& end)
{
    if (text.size() < end.size())
        return false;
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                  std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

std::string typeName(SspType type) { return type == SspType::Window ? "Window" : "Door Delivery"; }
std::string typeCode(SspType type) { return type == SspType::Window ? "H1" : "H2"; }

std::vector<std::string> SspConversion::offices()
{
    std::vector<std::string> names;
    auto own = server_.query("SELECT pocode,poname,pocategory FROM POST.DCL.DEFAULT_PO_NAME");
    if (own->atEnd())
        return names;
    names.push_back(own->value(size_t{1}).toTrimmedText());
    if (own->value(size_t{2}).toTrimmedText() != "H")
        return names;
    for (auto subOffices =
             server_.query("select a.poname from post.dcl.poinfo a, post.dcl.sodb_name b where a.pocode=b.pocode");
         !subOffices->atEnd(); subOffices->next())
        names.push_back(subOffices->value(size_t{0}).toTrimmedText());
    return names;
}

bool SspConversion::acceptPath(const std::string& path, app::Operator& person)
{
    const std::string clean = sql::trimmed(path);
    if (clean.empty()) {
        person.inform(NoPathMessage, PathTitle);
        return false;
    }
    // Windows keeps an extension's case as it was typed: "LIST.XLS" is a workbook too.
    if (!endsWith(clean, "xls") && !endsWith(clean, "xlsx")) {
        person.inform(NotExcelMessage, PathTitle);
        return false;
    }
    return true;
}

SspConversion::Result SspConversion::run(const std::string& officeName, SspType type, const std::string& workbookPath)
{
    Result result;
    if (!acceptPath(workbookPath, person_)) {
        result.outcome = Outcome::Refused;
        return result;
    }
    try {
        // One run at a time on the savings-bank data: two conversions of one list would each
        // count and confirm accounts that the other changes.
        auto lock = store::RunLock::take(server_, "the SSP account conversion", person_);
        if (!lock) {
            result.outcome = Outcome::Busy;
            return result;
        }
        return runLocked(officeName, type, workbookPath);
    } catch (const std::exception& failure) {
        reportFailure(failure);
        return result;
    }
}

SspConversion::Result SspConversion::runLocked(const std::string& officeName, SspType type,
                                               const std::string& workbookPath)
{
    Result result;
    Office office;
    std::vector<std::string> accounts;
    std::vector<std::string> lists;
    try {
        office = officeNamed(officeName);
        accounts = listedAccounts(sql::trimmed(workbookPath));
        if (accounts.empty()) {
            person_.inform(NothingListedMessage, PathTitle);
            result.outcome = Outcome::NothingListed;
            return result;
        }
        lists = accountLists(accounts);
        result.counted = countConvertible(office.database, lists);
        result.leftAlone = accountsLeftAlone(office.database, accounts, lists);
        if (!result.leftAlone.empty())
            result.report = writeReport(office, type, result.leftAlone);
    } catch (const std::exception& failure) {
        reportFailure(failure);
        return result;
    }
    if (result.counted == 0) {
        person_.inform(NoneMessage, app::ApplicationTitle);
        if (!result.report.empty())
            person_.showReport(result.report);
        result.outcome = Outcome::NoneToUpdate;
        return result;
    }
    if (!person_.confirmDestructive(firstQuestion(office.name, type), QuestionTitle) ||
        !person_.confirmDestructive(secondQuestion(type), QuestionTitle)) {
        result.outcome = Outcome::Declined;
        return result;
    }
    if (updating_)
        updating_();
    try {
        result.changed = update(office.database, type, lists);
    } catch (const std::exception& failure) {
        reportFailure(failure);
        return result;
    }
    result.outcome = Outcome::Converted;
    person_.inform(successMessage(office.name, type, result), app::ApplicationTitle);
    if (!result.report.empty())
        person_.showReport(result.report);
    return result;
}

SspConversion::Office SspConversion::officeNamed(const std::string& name)
{
    auto found =
        server_.query("select pocode,poname,dbname from post.dbo.pos where poname = '" + sql::quoted(sql::trimmed(name)) + "'");
    // Without its row the office has no database to change: nothing can go on.
    if (found->atEnd())
        throw std::runtime_error("The office " + sql::trimmed(name) +
                                 " is not in the register of post offices (post.dbo.POs). ");
    return {found->value(size_t{1}).toTrimmedText(), sql::databaseName(found->value(size_t{2}).toTrimmedText())};
}

long long SspConversion::countConvertible(const std::string& database, const std::vector<std::string>& lists)
{
    long long count = 0;
    for (const auto& list : lists) {
        auto counted = server_.query("select count(acctno) from " + database +
                                     ".dcl.indexreg where actype = 'NS' and acctno in " + list);
        count += counted->value(size_t{0}).toInteger().value_or(0);
    }
    return count;
}

std::vector<LeftAlone> SspConversion::accountsLeftAlone(const std::string& database,
                                                        const std::vector<std::string>& accounts,
                                                        const std::vector<std::string>& lists)
{
    std::map<std::string, std::string> otherTypes;
    std::set<std::string> found;
    for (const auto& list : lists)
        for (auto rows = server_.query("select acctno,actype from " + database + ".dcl.indexreg where acctno in " + list);
             !rows->atEnd(); rows->next()) {
            std::string acctno = rows->value(size_t{0}).toTrimmedText();
            std::string actype = rows->value(size_t{1}).toTrimmedText();
            found.insert(acctno);
            if (actype != "NS")
                otherTypes[acctno] = actype;
        }
    std::vector<LeftAlone> left;
    for (const auto& acctno : accounts) {
        if (!found.contains(acctno))
            left.push_back({acctno, "not found in the office"});
        else if (auto other = otherTypes.find(acctno); other != otherTypes.end())
            left.push_back({acctno, "account type " + (other->second.empty() ? std::string("blank") : other->second)});
    }
    return left;
}

long long SspConversion::update(const std::string& database, SspType type, const std::vector<std::string>& lists)
{
    // All or nothing: a list converted halfway would leave the operator no way to tell which
    // accounts changed.
    sql::Transaction transaction(server_);
    long long changed = 0;
    long long done = 0;
    for (const auto& list : lists) {
        long long rows = server_.execute("update " + database + ".dcl.indexreg set actype = '" + typeCode(type) +
                                         "' where actype = 'NS' and acctno in " + list);
        changed += rows > 0 ? rows : 0;
        person_.progress("Processing please wait...", ++done, static_cast<long long>(lists.size()));
    }
    transaction.commit();
    return changed;
}

std::filesystem::path SspConversion::writeReport(const Office& office, SspType type,
                                                 const std::vector<LeftAlone>& accounts)
{
    using reports::TextLayout;
    reports::ReportFile report(app::ProgramFolder::file(ReportFileName));
    report.line("Listed accounts of " + office.name + " not changed to SSP - " + typeName(type));
    report.line(TextLayout::separator(60));
    report.line(TextLayout::left("Account No.", 22) + "Reason");
    report.line(TextLayout::separator(60));
    for (const auto& account : accounts)
        report.line(TextLayout::left(account.acctno, 22) + account.reason);
    report.line(TextLayout::separator(60));
    report.line("Total Number of accounts :" + std::to_string(accounts.size()));
    report.close();
    return report.path();
}

void SspConversion::reportFailure(const std::exception& failure)
{
    // The connection is open by now: the server details are not what failed. A statement the
    // server refused is shown with the statement; a workbook that cannot be read, alone.
    std::string text = app::failureDescription(failure);
    if (auto* tracked = dynamic_cast<store::TrackedConnection*>(&server_);
        tracked != nullptr && dynamic_cast<const sql::SqlError*>(&failure) != nullptr)
        text += tracked->lastStatement();
    person_.alert(text, app::FailureTitle);
}

std::string SspConversion::firstQuestion(const std::string& office, SspType type)
{
    return "Ensure that imported data contains data of " + office + " and to update Social Security Pension " +
           typeName(type) + " ?";
}

std::string SspConversion::secondQuestion(SspType type)
{
    return "After Updation modification not possible, Change the Account type to SSP - " + typeName(type) + "  ?";
}

std::string SspConversion::successMessage(const std::string& office, SspType type, const Result& result)
{
    return "Account type changed to SSP -" + typeName(type) + " for " + office + "  Successfully.....\n" +
           std::to_string(result.changed) + (result.changed == 1 ? " account" : " accounts") + " changed, " +
           std::to_string(result.leftAlone.size()) +
           (result.leftAlone.size() == 1 ? " listed account" : " listed accounts") +
           " left alone (not found in the office, or not NS).";
}

std::vector<std::string> listedAccounts(const std::filesystem::path& workbook)
{
    auto sheet = workbook::WorkbookReader().readSheet(workbook, "sheet1");
    std::vector<std::string> accounts;
    std::set<std::string> seen;
    for (const auto& row : sheet.rows) {
        std::string acctno = sql::trimmed(row[0].toText());
        if (!acctno.empty() && seen.insert(acctno).second)
            accounts.push_back(acctno);
    }
    return accounts;
}

std::vector<std::string> accountLists(const std::vector<std::string>& accounts, size_t size)
{
    std::vector<std::string> lists;
    for (size_t first = 0; first < accounts.size(); first += size) {
        std::string list = "(";
        for (size_t i = first; i < std::min(first + size, accounts.size()); ++i)
            list += (i == first ? "'" : ",'") + sql::quoted(accounts[i]) + "'";
        lists.push_back(list + ")");
    }
    return lists;
}

}  // namespace pensora::conversion
