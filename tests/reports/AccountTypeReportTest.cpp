#include "ReportTestSupport.h"
#include "reports/AccountTypeReport.h"

using namespace pensora;
using reports::AccountType;
using reports::AccountTypeReport;

namespace {

const sql::DateTime reportDay{2026, 12, 13, 0, 0, 0};

class AccountTypeReportTest : public test::ReportTest {
protected:
    bool run(const std::string& office, const AccountType& type, bool summary)
    {
        AccountTypeReport report(connection(), person);
        return report.run({office, type, summary, reportDay});
    }
};

struct ReportCase {
    std::string office;
    AccountType type;
    bool summary;
    std::string expected;
};

TEST_F(AccountTypeReportTest, WritesTheReportAndShowsIt)
{
    const ReportCase cases[] = {
        {"RAVIPUR HO", AccountType::nrega(), false, "accountreport-detailed-ns.txt"},
        {"  KALGAON SO ", AccountType::sspDoorStep(), false, "accountreport-detailed-h2-so.txt"},
        {"RAVIPUR HO", AccountType::sspWindow(), true, "accountreport-summary-h1.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        person.reports.clear();
        EXPECT_TRUE(run(c.office, c.type, c.summary));
        ASSERT_EQ(person.reports, std::vector{AccountTypeReport::reportPath()});
        EXPECT_EQ(AccountTypeReport::reportPath(), home.file("accountreport.txt"));
        test::expectReportEquals(AccountTypeReport::reportPath(), c.expected);
    }
}

TEST_F(AccountTypeReportTest, DetailedColumnsStartAtTheirCharacters)
{
    ASSERT_TRUE(run("RAVIPUR HO", AccountType::nrega(), false));
    auto lines = test::reportLines(AccountTypeReport::reportPath());
    const std::string& longName = lines.at(8);
    EXPECT_EQ(longName.substr(0, 12), "        1002");
    EXPECT_EQ(longName.substr(14, 37), "RAMESH KUMAR SINGH SON OF LATE SHRI  ");
    EXPECT_EQ(longName.substr(51, 12), "15/01/2016  ");
    EXPECT_EQ(longName.substr(63), "JC-0002");
    EXPECT_EQ(lines.at(9), "        1003  GEETA BAI                            30/07/2017  ");
}

TEST_F(AccountTypeReportTest, SubOfficeSummaryIsOneLine)
{
    connection().execute("update post.dcl.default_po_name set pocategory = 'S'");
    EXPECT_TRUE(run("RAVIPUR HO", AccountType::sspDoorStep(), true));
    test::expectReportEquals(AccountTypeReport::reportPath(), "accountreport-summary-so-h2.txt");
}

TEST_F(AccountTypeReportTest, NoAccountsOfTheTypeGivesAnEmptyReportInTheViewer)
{
    test::writeFile(AccountTypeReport::reportPath(), "an earlier report\r\n");
    EXPECT_TRUE(run("MIRPET SO", AccountType::sspWindow(), false));
    EXPECT_EQ(test::readFile(AccountTypeReport::reportPath()), "");
    EXPECT_EQ(person.reports.size(), 1u);

    EXPECT_TRUE(run("RAVIPUR HO", AccountType::none(), false));
    EXPECT_EQ(test::readFile(AccountTypeReport::reportPath()), "");
}

TEST_F(AccountTypeReportTest, UnknownOfficeIsToldWithoutReport)
{
    for (const std::string office : {"NOWHERE SO", "O'BRIEN SO"}) {
        person.messages.clear();
        EXPECT_FALSE(run(office, AccountType::nrega(), false));
        ASSERT_EQ(person.messages.size(), 1u);
        EXPECT_EQ(person.messages[0],
                  (test::RecordingOperator::Message{
                      "alert", "The office " + office + " is not in the register of post offices.", "KX - Utility"}));
    }
    EXPECT_TRUE(person.reports.empty());
    EXPECT_FALSE(std::filesystem::exists(AccountTypeReport::reportPath()));
}

TEST_F(AccountTypeReportTest, MissingOfficeDatabaseIsToldWithoutReport)
{
    connection().execute("insert into post.dbo.POs values ('SO203', 'LOST SO', 'so_lost', 'S', 0, 0, 0, '411004', "
                         "'411001', 'RAVIPUR HO')");
    const std::string told = "The database so_lost of the office LOST SO does not exist on the server.";
    EXPECT_FALSE(run("LOST SO", AccountType::nrega(), false));
    EXPECT_FALSE(run("RAVIPUR HO", AccountType::nrega(), true));
    EXPECT_EQ(person.messages, (std::vector<test::RecordingOperator::Message>{
                                   {"alert", told, "KX - Utility"}, {"alert", told, "KX - Utility"}}));
    EXPECT_FALSE(std::filesystem::exists(AccountTypeReport::reportPath()));
}

TEST_F(AccountTypeReportTest, DatabaseNameThatIsNoIdentifierIsRefused)
{
    connection().execute("update post.dbo.POs set dbname = 'so_mirpet; drop table x' where PoCode = 'SO202'");
    EXPECT_FALSE(run("MIRPET SO", AccountType::nrega(), false));
    ASSERT_EQ(person.messages.size(), 1u);
    EXPECT_EQ(person.messages[0].kind, "alert");
    EXPECT_NE(person.messages[0].text.find("so_mirpet; drop table x"), std::string::npos) << person.messages[0].text;
}

TEST_F(AccountTypeReportTest, OfficesOfferTheOwnOfficeThenTheSubOffices)
{
    auto choice = AccountTypeReport::offices(connection());
    EXPECT_TRUE(choice.known);
    EXPECT_TRUE(choice.headOffice);
    EXPECT_EQ(choice.selected, "RAVIPUR HO");
    EXPECT_EQ(choice.names, (std::vector<std::string>{"RAVIPUR HO", "KALGAON SO", "MIRPET SO"}));

    connection().execute("update post.dcl.default_po_name set pocategory = 'S'");
    EXPECT_EQ(AccountTypeReport::offices(connection()).names, std::vector<std::string>{"RAVIPUR HO"});
    connection().execute("delete from post.dcl.default_po_name");
    EXPECT_FALSE(AccountTypeReport::offices(connection()).known);
}

}  // namespace
