// The reports on a generated demo savings bank: every office, realistic names, and each of the
// data faults the reports exist to show.
#include "ReportTestSupport.h"
#include "demo/SavingsBankBuilder.h"
#include "demo/Scenarios.h"
#include "reports/AccountTypeReport.h"
#include "reports/DuplicatesReport.h"
#include "reports/TextLayout.h"
#include "store/WorkingTables.h"

#include <algorithm>

using namespace pensora;
using reports::AccountType;
using reports::AccountTypeReport;
using reports::DuplicateSearch;
using reports::DuplicatesReport;
namespace scenario = demo::scenario;

namespace {

class DemoServerReportTest : public ::testing::Test {
protected:
    void build(demo::SavingsBank generated)
    {
        bank = std::move(generated);
        app::ProgramFolder::set(home.path());
        demo::SavingsBankBuilder(*server).build(bank);
        store::WorkingTables::createMissingForSave(*server);
        store::WorkingTables::rebuildRegister(*server);
    }
    static demo::SavingsBank faultyBank()
    {
        return scenario::withOfficeName(scenario::withLongHolderName(scenario::withAccountWithoutJobcard(
            scenario::withAccountRepeatedInOffice(scenario::withDuplicateJobcardAcrossOffices(scenario::small())))));
    }
    // Report lines of an account type: one per jobcard row, one for an account without a jobcard.
    static long long reportRows(const demo::Office& office, const std::string& actype)
    {
        long long rows = 0;
        for (const auto& account : office.accounts)
            if (account.actype == actype)
                rows += std::max<long long>(1, static_cast<long long>(account.jobcards.size()));
        return rows;
    }
    std::vector<std::string> lines(const std::filesystem::path& path) { return test::reportLines(path); }
    static bool has(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    test::TempDir home;
    std::unique_ptr<sql::EmbeddedServer> server = sql::EmbeddedServer::open(home.file("embedded-server.db"));
    test::RecordingOperator person;
    demo::SavingsBank bank;
};

TEST_F(DemoServerReportTest, DetailedReportListsEveryAccountOfTheTypeWithItsJobcard)
{
    build(faultyBank());
    const demo::Office& head = bank.offices[0];
    AccountTypeReport report(*server, person);
    ASSERT_TRUE(report.run({head.name, AccountType::nrega(), false, {2026, 12, 13}}));
    auto got = lines(AccountTypeReport::reportPath());
    ASSERT_GE(got.size(), 9u);
    EXPECT_EQ(got[0], " Office Name : " + head.name);
    EXPECT_EQ(got.size(), 9u + static_cast<std::size_t>(reportRows(head, "NS")));
    EXPECT_EQ(got.back(), "Total Number of accounts :" + std::to_string(reportRows(head, "NS")));

    const auto& longNamed = scenario::account(const_cast<demo::Office&>(head), "NS");
    std::string cutName = reports::TextLayout::left(scenario::longHolderName.substr(0, 35), 37);
    EXPECT_TRUE(has(got, reports::TextLayout::right(longNamed.acctno, 12) + "  " + cutName +
                             reports::TextLayout::date(longNamed.opendate) + "  " +
                             reports::TextLayout::cut(longNamed.jobcards.at(0), 12)));
}

// The head office's first live H1 account has two jobcard rows: listed on both, counted once.
TEST_F(DemoServerReportTest, TotalsCountAnAccountWithSeveralJobcardsOnce)
{
    build(faultyBank());
    const demo::Office& head = bank.offices[0];
    long long accounts = 0;
    for (const auto& account : head.accounts)
        accounts += account.actype == "H1" ? 1 : 0;
    ASSERT_EQ(reportRows(head, "H1"), accounts + 1);
    AccountTypeReport report(*server, person);

    ASSERT_TRUE(report.run({head.name, AccountType::sspWindow(), false, {2026, 12, 13}}));
    auto detailed = lines(AccountTypeReport::reportPath());
    EXPECT_EQ(detailed.size(), 9u + static_cast<std::size_t>(accounts + 1));
    EXPECT_EQ(detailed.back(), "Total Number of accounts :" + std::to_string(accounts));

    ASSERT_TRUE(report.run({head.name, AccountType::sspWindow(), true, {2026, 12, 13}}));
    EXPECT_TRUE(has(lines(AccountTypeReport::reportPath()),
                    reports::TextLayout::left(head.name, 35) + std::to_string(accounts)));
}

TEST_F(DemoServerReportTest, AnOfficeNameWithAQuoteIsFoundAndEveryOfficeIsSummed)
{
    build(faultyBank());
    const demo::Office& quoted = bank.offices[1];
    ASSERT_NE(quoted.name.find('\''), std::string::npos);
    AccountTypeReport report(*server, person);
    ASSERT_TRUE(report.run({quoted.name, AccountType::sspWindow(), false, {2026, 12, 13}}));
    EXPECT_EQ(lines(AccountTypeReport::reportPath()).at(0), " Office Name : " + quoted.name);

    ASSERT_TRUE(report.run({bank.offices[0].name, AccountType::sspDoorStep(), true, {2026, 12, 13}}));
    auto got = lines(AccountTypeReport::reportPath());
    ASSERT_EQ(got.size(), 4u + bank.offices.size());
    for (std::size_t i = 0; i < bank.offices.size(); ++i) {
        const auto& office = bank.offices[i];
        EXPECT_TRUE(has(got, reports::TextLayout::left(office.name.substr(0, 35), 35) +
                                 std::to_string(reportRows(office, "H2"))))
            << office.name;
    }
    EXPECT_TRUE(person.messages.size() == 2u && person.messages[1].kind == "report");
}

TEST_F(DemoServerReportTest, DuplicatesOfTheScenariosAreReported)
{
    build(faultyBank());
    demo::Office& head = bank.offices[0];
    DuplicatesReport report(*server, person);

    ASSERT_TRUE(report.run(DuplicateSearch::AccountNumber));
    const auto& repeated = scenario::account(head, "H1");
    auto accounts = lines(home.file("accduplicate.txt"));
    for (const auto& jobcard : repeated.jobcards)
        EXPECT_TRUE(has(accounts, reports::TextLayout::right(repeated.acctno, 15) + "  " +
                                      reports::TextLayout::left(head.code, 20) + jobcard))
            << jobcard;

    ASSERT_TRUE(report.run(DuplicateSearch::Jobcard));
    const auto& shared = scenario::account(bank.offices[1], "H1");
    auto jobcards = lines(home.file("jobcardduplicate.txt"));
    EXPECT_TRUE(has(jobcards, reports::TextLayout::right(shared.jobcards.at(0), 15) + "  " +
                                  reports::TextLayout::left(shared.acctno, 20) + bank.offices[1].code));

    ASSERT_TRUE(report.run(DuplicateSearch::HolderName));
    auto names = lines(home.file("Nameduplicate.txt"));
    std::size_t liveSsp = 0;
    for (const auto& office : bank.offices)
        for (const auto& account : office.accounts)
            liveSsp += account.ssp() && account.live();
    EXPECT_GE(names.size(), 5u + liveSsp);
    EXPECT_EQ(person.reports.size(), 3u);
}

TEST_F(DemoServerReportTest, AMissingSubOfficeDatabaseStopsTheSearchesWithTheirMessages)
{
    build(scenario::withMissingSoDatabase(scenario::small()));
    const demo::Office& missing = bank.offices.back();
    ASSERT_TRUE(missing.databaseMissing);

    AccountTypeReport accounts(*server, person);
    EXPECT_FALSE(accounts.run({bank.offices[0].name, AccountType::nrega(), true}));
    DuplicatesReport duplicates(*server, person);
    EXPECT_FALSE(duplicates.run(DuplicateSearch::Jobcard));
    ASSERT_EQ(person.messages.size(), 2u);
    EXPECT_EQ(person.messages[0].text, "The database " + missing.dbname + " of the office " + missing.name +
                                           " does not exist on the server.");
    EXPECT_TRUE(
        person.messages[1].text.ends_with("Send the errreport.txt from the installation folder for solution"));
    EXPECT_TRUE(person.reports.empty());
}

}  // namespace
