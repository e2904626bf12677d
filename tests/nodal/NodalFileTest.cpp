// The nodal office's file: a run that posts and writes its part, the refusals with their reports,
// the stops before any check, and a failure while posting.
#include "NodalFixture.h"

#include <fstream>

using namespace pensora;
using namespace pensora::test;
using nodal::NodalRun;
using Outcome = nodal::RunResult::Outcome;
using Message = RecordingOperator::Message;

namespace {

SheetTable goodNodalSheet()
{
    SheetTable table{nodalHeadings, {}};
    std::vector<SheetValue> first;
    first.emplace_back(std::string("1234567"));
    first.emplace_back(std::string("5123456789"));
    first.emplace_back(sql::DateTime{2025, 12, 25});  // a date cell, day above 12
    first.emplace_back(std::string("123412341234"));
    first.emplace_back(4.0);
    first.emplace_back(std::string("D'Souza  Ram"));
    first.emplace_back(40001000.0);
    table.rows.push_back(first);
    table.rows.push_back(cells({"7654321", "5123456790", "05/03/2024", "123412341235", "5", "Zahir Khan", "40001007"}));
    // Only a name: none of the three key columns, so the row is dropped without a word.
    table.rows.push_back(cells({"", "", "", "", "", "Stray note", ""}));
    return table;
}

std::string fileText(const std::filesystem::path& path) { return readFile(path); }

}  // namespace

TEST(NodalFile, PostsTheSheetWithTheNodalValuesAndWritesOnePart)
{
    NodalFixture f;
    // Named .xls, as the workbooks of the Excel 97-2003 days are: the content decides how it is read.
    auto result = f.runNodal(f.workbook(goodNodalSheet(), "nodal.xls"));
    ASSERT_EQ(result.outcome, Outcome::Done) << (f.person.messages.empty() ? "" : f.person.messages[0].text);
    EXPECT_EQ(result.posted, 2);

    EXPECT_EQ(f.rows("select ben_unique_id, Ben_ACNO, IFSC_code, AC_Opened_Date, Aadhar_No, Mode_of_Disbursement, "
                     "Head_PO_Bank_ACNO, VAQ_code, Fundara_Code, Correct_Pensioner_Name_Eng_if_applicable, ho_code, "
                     "ho_name, so_code, so_name, dis_code from post.dbo.state_master order by Ben_ACNO"),
              (Rows{{"1234567", "5123456789", "VOZE0000607", "25/12/2025", "123412341234", "4", "40716352981", "38673",
                     "40001000", "DSouza Ram", "133001", "Zozuzu ZUZ", "400010", "Zozuzu ZUZ", ""},
                    {"7654321", "5123456790", "VOZE0000607", "05/03/2024", "123412341235", "5", "40716352981", "38673",
                     "40001007", "Zahir Khan", "133001", "Zozuzu ZUZ", "400010", "Zozuzu ZUZ", ""}}));
    EXPECT_EQ(f.settings->rows("select count(*) from tempdatam")[0].field(0), "2");

    ASSERT_EQ(result.parts.size(), 1u);
    std::string name = result.parts[0].filename().string();
    EXPECT_TRUE(name.starts_with("Zozuzu ZUZ_133001__") && name.ends_with("_1.xml")) << name;
    EXPECT_EQ(f.person.messages,
              (std::vector<Message>{
                  {"inform", "1 part of xml file created in the " + result.parts[0].string() + "...", "Export NIC Data"},
                  {"inform", "2 records written in 1 part file(s):\n" + result.parts[0].string() + "\nWhat was sent: " +
                                 result.manifest.string(),
                   "Info Done"}}));
    std::string xml = fileText(result.parts[0]);
    EXPECT_NE(xml.find("<NewDataSet><Table><ben_unique_id>1234567</ben_unique_id><Ben_ACNO>5123456789</Ben_ACNO>"
                       "<IFSC_code>VOZE0000607</IFSC_code><AC_Opening_Date>25/12/2025</AC_Opening_Date>"
                       "<Aadhar_No>123412341234</Aadhar_No><Mode_of_Disbursement>4</Mode_of_Disbursement>"
                       "<Head_PO_Bank_ACNO>40716352981</Head_PO_Bank_ACNO><VAQ_code>38673</VAQ_code>"
                       "<Fundara_Code>40001000</Fundara_Code><Correct_Pensioner_Name_Eng_if_applicable>DSouza Ram"
                       "</Correct_Pensioner_Name_Eng_if_applicable><ho_code>133001</ho_code><ho_name>Zozuzu ZUZ"
                       "</ho_name><so_code>400010</so_code><so_name>Zozuzu ZUZ</so_name></Table><Table>"),
              std::string::npos)
        << xml;
    EXPECT_TRUE(xml.ends_with("</Table></NewDataSet>\r\n"));
}

TEST(NodalFile, RefusesASheetWithReportsAndLeavesStateMasterAlone)
{
    struct Case {
        const char* what;
        SheetTable sheet;
        const char* message;
        const char* expected;
        const char* reportPrefix;
    };
    SheetTable invalid{nodalHeadings, {}};
    invalid.rows.push_back(cells({"1234567", "512345678", "25/12/2025", "123412341234", "4", "Ram Lal", "40001000"}));
    invalid.rows.push_back(cells({"7654321", "5123456790", "05/03/2024", "123412341235", "3", "", "40001000"}));
    invalid.rows.push_back(cells({"7654322", "5123456791", "05/03/2024", "123412341236", "5",
                                  "Balwinder Kaur Wife Of Late Gurnam Singh", "4000100"}));
    invalid.rows.push_back(cells({"7654323", "5123456792", "05/03/2024", "123412341237", "5", "Good Row", "40001000"}));
    SheetTable repeated{nodalHeadings, {}};
    for (const char* account : {"5123456790", "5123456789", "5123456790", "5123456789", "5123456790", "5123456791"})
        repeated.rows.push_back(cells({"1234567", account, "25/12/2025", "123412341234", "4", "Ram", "40001000"}));
    SheetTable migrated{nodalHeadings, {}};
    migrated.rows.push_back(cells({"1234567", "5123456789", "25/12/2025", "123412341234", "4", "Ram", "40001000"}));
    migrated.rows.push_back(cells({"1234568", "5123456788", "25/12/2025", "123412341238", "5", "Sita", "40001000"}));

    const Case cases[] = {
        {"invalid rows", invalid, NodalRun::InvalidRows, "invalid_nodal.txt", "Blank_acno_"},
        {"an account repeated", repeated, NodalRun::RepeatedInSheet, "repeated.txt", "duplicate_xls_"},
        {"an account already migrated", migrated, NodalRun::AlreadyMigrated, "migrated.txt", "duplicate_"},
    };
    for (const auto& c : cases) {
        NodalFixture f;
        f.server->execute("insert into post.dbo.state_master (Ben_ACNO) values ('kept')");
        f.server->execute("insert into nregavaq.dbo.finaclemaster values ('1111111111','40001000SB1111111111',"
                          "'5123456789','987654321','SBGEN','SBBAS','40001000','Ram')");
        // What a killed run left of the same report, under an earlier stamp, goes; a file not of
        // the program's names stays.
        const auto leftover = f.home.file(std::string(c.reportPrefix) + "010120250930.txt.tmp");
        const auto notOurs = f.home.file("notes.txt.tmp");
        std::ofstream(leftover) << "cut in the mid";
        std::ofstream(notOurs) << "kept";
        auto result = f.runNodal(f.workbook(c.sheet));
        EXPECT_FALSE(std::filesystem::exists(leftover)) << c.what;
        EXPECT_TRUE(std::filesystem::exists(notOurs)) << c.what;
        ASSERT_EQ(result.outcome, Outcome::Refused) << c.what;
        ASSERT_TRUE(result.report) << c.what;
        EXPECT_TRUE(result.report->filename().string().starts_with(c.reportPrefix)) << c.what;
        EXPECT_EQ(result.report->filename().string().size(), std::string(c.reportPrefix).size() + 12 + 4) << c.what;
        EXPECT_EQ(fileText(*result.report), expectedReport(c.expected)) << c.what;
        EXPECT_EQ(f.person.messages, (std::vector<Message>{{"inform", c.message, "Pensora"},
                                                           {"report", result.report->string(), ""}}))
            << c.what;
        EXPECT_EQ(f.rows("select Ben_ACNO from post.dbo.state_master"), (Rows{{"kept"}})) << c.what;
    }
}

TEST(NodalFile, StopsBeforeAnyCheckOnAPathOrHeadingItCannotTake)
{
    struct Case {
        const char* what;
        std::vector<std::string> headings;
        const char* fileName;
        const char* sheetName;
        std::vector<Message> messages;
    };
    auto withHeading = [](size_t position, const std::string& heading) {
        auto list = nodalHeadings;
        list[position] = heading;
        return list;
    };
    const Case cases[] = {
        {"no path", nodalHeadings, "", "Sheet1", {{"inform", NodalRun::PathMissing, "Data transfer"}}},
        {"not a workbook's extension", nodalHeadings, "sheet.csv", "Sheet1",
         {{"inform", NodalRun::NotAnExcelFile, "Data transfer"}}},
        // The extension in capitals is taken: the headings are what stops this one.
        {"a heading spelt in lower case", withHeading(1, "ben_acno"), "SHEET.XLSX", "Sheet1",
         {{"inform", std::string("ben_acno") + NodalRun::HeadingRefusal, "Data transfer"},
          {"inform", NodalRun::HeadersMissing, "Info Done"}}},
        {"a heading twice", withHeading(6, "Ben_ACNO"), "sheet.xlsx", "Sheet1",
         {{"inform", std::string("Ben_ACNO1") + NodalRun::HeadingRefusal, "Data transfer"},
          {"inform", NodalRun::HeadersMissing, "Info Done"}}},
        {"a column the run needs missing", {"ben_unique_id", "Ben_ACNO", "SOLID"}, "sheet.xlsx", "Sheet1",
         {{"inform", "The excel sheet has no column AC_Opening_Date.", "Data transfer"},
          {"inform", NodalRun::HeadersMissing, "Info Done"}}},
    };
    for (const auto& c : cases) {
        NodalFixture f;
        SheetTable sheet{c.headings, {}};
        std::filesystem::path path = *c.fileName ? f.home.file(c.fileName) : std::filesystem::path();
        if (!path.empty())
            demo::NodalWorkbook::write(path, sheet, c.sheetName);
        auto result = f.runNodal(path);
        EXPECT_EQ(result.outcome, Outcome::Stopped) << c.what;
        EXPECT_EQ(f.person.messages, c.messages) << c.what;
    }

    NodalFixture f;
    auto path = f.home.file("named.xlsx");
    demo::NodalWorkbook::write(path, SheetTable{nodalHeadings, {}}, "Beneficiaries");
    EXPECT_EQ(f.runNodal(path).outcome, Outcome::Stopped);
    ASSERT_EQ(f.person.messages.size(), 1u);
    EXPECT_EQ(f.person.messages[0].kind, "alert");
    EXPECT_EQ(f.person.messages[0].title, "KX - Utility");
    EXPECT_TRUE(f.person.messages[0].text.ends_with("Excel sheet name is not with Sheet1 . Hence exits....")) << f.person.messages[0].text;
}

TEST(NodalFile, ASheetWithoutRowsEndsWithItsMessage)
{
    NodalFixture f;
    auto result = f.runNodal(f.workbook(SheetTable{nodalHeadings, {}}));
    EXPECT_EQ(result.outcome, Outcome::NoData);
    EXPECT_EQ(f.person.messages, (std::vector<Message>{{"inform", NodalRun::NoFinacleData, "Pensora"}}));
}

TEST(NodalFile, AFailedPostingIsUndoneAndNamesItsStatements)
{
    NodalFixture f;
    f.server->execute("insert into post.dbo.state_master (Ben_ACNO) values ('kept')");
    SheetTable sheet{nodalHeadings, {}};
    sheet.rows.push_back(cells({"1234567", "5123456789", "25/12/2025", "123412341234", "4", "Ram", "40001000"}));
    // An Aadhaar number longer than the column: the server refuses the second row.
    sheet.rows.push_back(cells({"1234568", "5123456788", "25/12/2025", "1234123412345", "4", "Sita", "40001000"}));
    auto result = f.runNodal(f.workbook(sheet));

    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_EQ(f.rows("select Ben_ACNO from post.dbo.state_master"), (Rows{{"kept"}}));
    nodal::SheetRow refused;
    refused.values = {"1234568", "5123456788", "25/12/2025", "1234123412345", "4", std::nullopt, "Sita", "40001000"};
    const std::string statement = nodal::NodalFile::rowStatement(refused);
    EXPECT_EQ(readFile(f.home.file("errorqry1.txt")), statement + "\r\n");
    EXPECT_EQ(readFile(f.home.file("errorqry.txt")), statement + "\r\n");
    ASSERT_EQ(f.person.messages.size(), 2u);
    for (const auto& message : f.person.messages) {
        EXPECT_EQ(message.kind, "alert");
        EXPECT_EQ(message.title, "KX - Utility");
        EXPECT_NE(message.text.find("String or binary data would be truncated."), std::string::npos) << message.text;
        EXPECT_TRUE(message.text.ends_with(statement)) << message.text;
    }
}

TEST(NodalFile, IsRefusedWhileAnotherRunHoldsTheWorkingTables)
{
    NodalFixture f;
    auto other = sql::EmbeddedServer::open(f.home.file("embedded-server.db"));
    store::RunLock held(*other, "the master file generation");
    auto result = f.runNodal(f.workbook(goodNodalSheet()));
    EXPECT_EQ(result.outcome, Outcome::Busy);
    EXPECT_EQ(f.count("post.dbo.state_master"), 0u);
    ASSERT_EQ(f.person.messages.size(), 1u);
    EXPECT_EQ(f.person.messages[0].title, "Info Done");
    EXPECT_NE(f.person.messages[0].text.find("the master file generation"), std::string::npos)
        << f.person.messages[0].text;
}
