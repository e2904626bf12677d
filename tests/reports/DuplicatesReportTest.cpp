#include "ReportTestSupport.h"
#include "reports/DuplicatesReport.h"

using namespace pensora;
using reports::DuplicateSearch;
using reports::DuplicatesReport;

namespace {

class DuplicatesReportTest : public test::ReportTest {
protected:
    bool run(DuplicateSearch search)
    {
        DuplicatesReport report(connection(), person);
        return report.run(search);
    }
    std::vector<DuplicatesReport::Office> fixtureOffices() const
    {
        return {{"HO100", "post"}, {"SO201", "so_kalgaon"}, {"SO202", "so_mirpet"}};
    }
};

TEST_F(DuplicatesReportTest, EachSearchWritesItsReportAndLogsItsStatement)
{
    const std::pair<DuplicateSearch, std::string> cases[] = {
        {DuplicateSearch::AccountNumber, "accduplicate.txt"},
        {DuplicateSearch::Jobcard, "jobcardduplicate.txt"},
        {DuplicateSearch::HolderName, "Nameduplicate.txt"},
    };
    for (const auto& [search, file] : cases) {
        SCOPED_TRACE(file);
        person.reports.clear();
        EXPECT_TRUE(run(search));
        EXPECT_EQ(DuplicatesReport::reportPath(search), home.file(file));
        ASSERT_EQ(person.reports, std::vector{home.file(file)});
        test::expectReportEquals(home.file(file), file);
        EXPECT_EQ(test::readFile(home.file("errreport.txt")),
                  DuplicatesReport::statement(search, fixtureOffices()) + "\r\n");
    }
    EXPECT_TRUE(person.messages.size() == 3u);
}

TEST_F(DuplicatesReportTest, StatementsAreOneUnionOverTheOffices)
{
    std::vector<DuplicatesReport::Office> one = {{"HO100", "post"}};
    EXPECT_EQ(DuplicatesReport::statement(DuplicateSearch::AccountNumber, one),
              " select acctno, pocode, jobcardno from ( select acctno, 'HO100' as pocode,jobcardno from "
              "post.dcl.nregs_jobcard_acctno ) a where acctno in ( select acctno from post.dcl.nregs_jobcard_acctno "
              "group by acctno having count(acctno) >1 ) order by acctno");
    EXPECT_EQ(DuplicatesReport::statement(DuplicateSearch::Jobcard, one),
              " select jobcardno, acctno, pocode from ( select acctno, 'HO100' as pocode,jobcardno from "
              "post.dcl.nregs_jobcard_acctno ) a where jobcardno in (select jobcardno from ( select jobcardno from "
              "post.dcl.nregs_jobcard_acctno) a group by jobcardno having count(jobcardno) >1 )");
    EXPECT_EQ(DuplicatesReport::statement(DuplicateSearch::HolderName, one),
              " select name1,acctno,pocode,addr1,addr2 from ( select name1,acctno,pocode,addr1,addr2 from "
              "post.dcl.indexreg where name1 in  (select name1 from post.dcl.indexreg where  actype in ('H1', 'H2') "
              "and acstatus in ('o', 'ti', 'f', 's', 'p'))) a  order by name1");

    // An office code with a quote stays one literal.
    std::vector<DuplicatesReport::Office> two = {{"HO'1", "post"}, {"SO2", "so_b"}};
    EXPECT_EQ(DuplicatesReport::statement(DuplicateSearch::Jobcard, two),
              " select jobcardno, acctno, pocode from ( select acctno, 'HO''1' as pocode,jobcardno from "
              "post.dcl.nregs_jobcard_acctno  union all select acctno, 'SO2' as pocode,jobcardno from "
              "so_b.dcl.nregs_jobcard_acctno ) a where jobcardno in (select jobcardno from ( select jobcardno from "
              "post.dcl.nregs_jobcard_acctno union all select jobcardno from so_b.dcl.nregs_jobcard_acctno) a "
              "group by jobcardno having count(jobcardno) >1 )");
}

TEST_F(DuplicatesReportTest, NothingFoundLeavesAnEmptyReportNoViewerAndSaysSo)
{
    connection().execute("delete from post.dcl.nregs_jobcard_acctno where jobcardno = 'JC-0005'");
    test::writeFile(home.file("accduplicate.txt"), "an earlier report\r\n");
    EXPECT_FALSE(run(DuplicateSearch::AccountNumber));
    EXPECT_EQ(test::readFile(home.file("accduplicate.txt")), "");
    EXPECT_EQ(person.messages, (std::vector<test::RecordingOperator::Message>{
                                   {"inform", "No duplicate found: there is nothing to report.", "Info Done"}}));
}

TEST_F(DuplicatesReportTest, NoSearchChosenOnlyCreatesTheStatementFileAndSaysWhatToChoose)
{
    EXPECT_FALSE(run(DuplicateSearch::None));
    EXPECT_EQ(test::readFile(home.file("errreport.txt")), "");
    EXPECT_EQ(person.messages,
              (std::vector<test::RecordingOperator::Message>{
                  {"inform", "Choose what to look for: Account No., Jobcard No. or Holder's Name.", "Info Done"}}));
    for (const char* report : {"accduplicate.txt", "jobcardduplicate.txt", "Nameduplicate.txt"})
        EXPECT_FALSE(std::filesystem::exists(home.file(report))) << report;
}

TEST_F(DuplicatesReportTest, MissingOfficeDatabaseFailsWithTheStatementAndTheAdvice)
{
    connection().execute("insert into post.dbo.POs values ('SO203', 'LOST SO', 'so_lost', 'S', 0, 0, 0, '411004', "
                         "'411001', 'RAVIPUR HO')");
    for (auto search : {DuplicateSearch::AccountNumber, DuplicateSearch::Jobcard, DuplicateSearch::HolderName}) {
        person.messages.clear();
        EXPECT_FALSE(run(search));
        std::string statement = test::readFile(home.file("errreport.txt"));
        ASSERT_GT(statement.size(), 2u);
        statement.resize(statement.size() - 2);
        EXPECT_NE(statement.find("so_lost.dcl."), std::string::npos);
        ASSERT_EQ(person.messages.size(), 1u);
        const auto& told = person.messages[0];
        EXPECT_EQ(told.kind, "alert");
        EXPECT_EQ(told.title, "KX - Utility");
        const std::string advice = "Send the errreport.txt from the installation folder for solution";
        EXPECT_TRUE(told.text.ends_with(statement + advice)) << told.text;
        EXPECT_GT(told.text.size(), statement.size() + advice.size()) << "the server's description is missing";
    }
    EXPECT_TRUE(person.reports.empty());
}

TEST_F(DuplicatesReportTest, DatabaseNameThatIsNoIdentifierIsSentDelimited)
{
    connection().execute("update post.dbo.POs set dbname = 'x..y' where PoCode = 'SO202'");
    EXPECT_FALSE(run(DuplicateSearch::Jobcard));
    ASSERT_EQ(person.messages.size(), 1u);
    EXPECT_TRUE(person.messages[0].text.starts_with("Invalid object name 'x..y.dcl.nregs_jobcard_acctno'."))
        << person.messages[0].text;
    EXPECT_TRUE(person.messages[0].text.ends_with("Send the errreport.txt from the installation folder for solution"));
    EXPECT_NE(test::readFile(home.file("errreport.txt")).find(" from [x..y].dcl.nregs_jobcard_acctno "), std::string::npos);
}

}  // namespace
