// The Finacle import: a run that posts, writes its part and records every account, then the same
// workbook refused as migrated; the office check; the eight-column invalid-row report; a failed
// recording that leaves finaclemaster as it was.
#include "NodalFixture.h"

using namespace pensora;
using namespace pensora::test;
using nodal::FinacleImport;
using nodal::NodalRun;
using Outcome = nodal::RunResult::Outcome;
using Message = RecordingOperator::Message;

namespace {

std::vector<SheetValue> finacleRow(const std::string& account, const demo::Office& office, const std::string& sol,
                                   const std::string& name)
{
    // Each row its own pension ID: the files hold each beneficiary once.
    return cells({account.substr(3), account, "25/12/2025", "123412341234", "5", office.code, name, sol});
}

}  // namespace

TEST(FinacleImport, PostsWritesRecordsAndThenRefusesTheSameWorkbookAsMigrated)
{
    NodalFixture f;
    const demo::Office& ho = f.bank.headOffice();
    const demo::Office& so = f.bank.offices[1];
    SheetTable sheet{finacleHeadings, {}};
    sheet.rows.push_back(finacleRow("6123456789", ho, f.solOf(ho), "Ram  Lal"));
    sheet.rows.push_back(finacleRow("6123456790", so, f.solOf(so), "D'Souza"));
    auto workbook = f.workbook(sheet);
    const long long mappedBefore = static_cast<long long>(f.count("nregavaq.dbo.finaclemaster"));

    auto result = f.runFinacle(workbook);
    ASSERT_EQ(result.outcome, Outcome::Done) << (f.person.messages.empty() ? "" : f.person.messages[0].text);
    EXPECT_EQ(result.posted, 2);
    EXPECT_EQ(result.recorded, 2);
    auto vaq = [&](const demo::Office& office) { return office.vaqcode; };
    auto hoCode = f.rows("select hocode, HoName from post.dbo.pos where PoCode = '" + ho.code + "'")[0];
    auto soRegister = f.rows("select socode, Poname from post.dbo.pos where PoCode = '" + so.code + "'")[0];
    EXPECT_EQ(f.rows("select Ben_ACNO, IFSC_code, AC_Opened_Date, Head_PO_Bank_ACNO, VAQ_code, Fundara_Code, "
                     "Correct_Pensioner_Name_Eng_if_applicable, ho_code, ho_name, so_code, so_name from "
                     "post.dbo.state_master where Ben_ACNO = '6123456790'"),
              (Rows{{"6123456790", "VOZE0001234", "25/12/2025", "1234567890", vaq(so), so.code, "D'Souza", hoCode[0],
                     hoCode[1], soRegister[0], soRegister[1]}}));
    EXPECT_EQ(f.rows("select * from nregavaq.dbo.finaclemaster where Finacle_Account_Number = '6123456789'"),
              (Rows{{"6123456789", f.solOf(ho) + "SB6123456789", "6123456789", "123456789", "SBGEN", "SBBAS",
                     f.solOf(ho), "Ram  Lal"}}));
    EXPECT_EQ(static_cast<long long>(f.count("nregavaq.dbo.finaclemaster")), mappedBefore + 2);

    ASSERT_EQ(result.parts.size(), 1u);
    EXPECT_EQ(f.person.messages,
              (std::vector<Message>{
                  {"inform", "1 part of xml file created in the " + result.parts[0].string() + "...", "Export NIC Data"},
                  {"inform", FinacleImport::Imported, "Pensora"},
                  {"inform", "2 records written in 1 part file(s):\n" + result.parts[0].string() + "\nWhat was sent: " +
                                 result.manifest.string(),
                   "Info Done"}}));
    // The office values keep the blanks of their fixed-width columns; the bank values are trimmed.
    std::string xml = readFile(result.parts[0]);
    std::string paddedHoCode = hoCode[0] + std::string(10 - hoCode[0].size(), ' ');
    EXPECT_NE(xml.find("<ho_code>" + paddedHoCode + "</ho_code>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<IFSC_code>VOZE0001234</IFSC_code>"), std::string::npos) << xml;

    f.person.messages.clear();
    auto again = f.runFinacle(workbook);
    EXPECT_EQ(again.outcome, Outcome::Refused);
    ASSERT_TRUE(again.report);
    EXPECT_TRUE(again.report->filename().string().starts_with("duplicate_"));
    EXPECT_EQ(f.person.messages, (std::vector<Message>{{"inform", NodalRun::AlreadyMigrated, "Pensora"},
                                                       {"report", again.report->string(), ""}}));
    EXPECT_EQ(static_cast<long long>(f.count("nregavaq.dbo.finaclemaster")), mappedBefore + 2);
}

TEST(FinacleImport, RefusesOfficesTheNodalOfficeOrTheOfficeCodeListDoesNotKnow)
{
    NodalFixture f;
    const demo::Office& ho = f.bank.headOffice();
    const demo::Office& so = f.bank.offices[1];
    // Sub office 1 is served by the nodal office but has no line in the office-code list: its
    // rows would be recorded as migrated and never sent.
    f.server->execute("delete from post.dbo.kivo_data where fundaracode = '" + so.code + "'");
    SheetTable sheet{finacleHeadings, {}};
    sheet.rows.push_back(finacleRow("6123456789", ho, f.solOf(ho), "Ram"));
    sheet.rows.push_back(finacleRow("6123456790", ho, "49999999", "Sita"));  // the same code, a wrong SOL
    sheet.rows.push_back(finacleRow("6123456791", so, f.solOf(so), "Gita"));
    sheet.rows.push_back(finacleRow("6123456792", so, f.solOf(so), "Rita"));
    const size_t mappedBefore = f.count("nregavaq.dbo.finaclemaster");

    auto result = f.runFinacle(f.workbook(sheet));
    ASSERT_EQ(result.outcome, Outcome::Refused);
    ASSERT_TRUE(result.report);
    EXPECT_TRUE(result.report->filename().string().starts_with("Wrong Solid_fundara_code_"));
    std::vector<std::pair<std::string, std::string>> listed{{ho.code, "49999999"}, {so.code, f.solOf(so)}};
    std::sort(listed.begin(), listed.end());
    std::string expected = "\r\n\r\nExcel having Wrong Solid / Fundaracode \r\n" + std::string(38, '-') +
                           "\r\n    Details in Excel Sheet\r\n" + std::string(37, '-') + "\r\n  Pocode    |   SolID      | \r\n" +
                           std::string(36, '-') + "\r\n";
    for (const auto& [code, sol] : listed)
        expected += code + std::string(15 - code.size(), ' ') + sol + "\r\n";
    EXPECT_EQ(readFile(*result.report), expected);
    EXPECT_EQ(f.person.messages, (std::vector<Message>{{"inform", FinacleImport::UnknownOffices, "Pensora"},
                                                       {"report", result.report->string(), ""}}));
    EXPECT_EQ(f.count("nregavaq.dbo.finaclemaster"), mappedBefore);
    EXPECT_EQ(f.count("post.dbo.state_master"), 0u);
}

TEST(FinacleImport, InvalidRowsGoToTheEightColumnReport)
{
    NodalFixture f;
    f.server->execute("insert into nregavaq.dbo.finaclemaster values ('', 'x', 'y', '1', 'SBGEN', 'SBBAS', '1', 'z')");
    SheetTable sheet{finacleHeadings, {}};
    sheet.rows.push_back(cells({"1234567", "512345678", "25/12/2025", "123412341234", "4", "10010001", "Ram Lal", "40001000"}));
    sheet.rows.push_back(cells({"7654321", "5123456790", "05/03/2024", "123412341235", "5", "", "Sita Devi", "40001000"}));
    sheet.rows.push_back(cells({"7654322", "SB12345678", "05/03/2024", "123412341236", "5", "10010001", "Letters Pass", "4"}));
    auto result = f.runFinacle(f.workbook(sheet));
    ASSERT_EQ(result.outcome, Outcome::Refused);
    EXPECT_EQ(readFile(*result.report), expectedReport("invalid_finacle.txt"));
    EXPECT_EQ(f.person.messages.front(), (Message{"inform", NodalRun::InvalidRows, "Pensora"}));
    // Incomplete mappings are cleaned out before the sheet is checked.
    EXPECT_TRUE(f.rows("select * from nregavaq.dbo.finaclemaster where KX_Account_Number = ''").empty());
}

TEST(FinacleImport, ARecordingThatFailsRecordsNothing)
{
    NodalFixture f;
    const demo::Office& ho = f.bank.headOffice();
    f.server->execute("delete from nregavaq.dbo.finaclemaster");
    f.server->execute("ALTER TABLE [nregavaq].[dbo].[finaclemaster] ALTER COLUMN [Acct_Name] [varchar](10) NULL");
    SheetTable sheet{finacleHeadings, {}};
    sheet.rows.push_back(finacleRow("6123456789", ho, f.solOf(ho), "Ram"));
    sheet.rows.push_back(finacleRow("6123456790", ho, f.solOf(ho), "Sitaram Prasad"));  // longer than the column
    auto result = f.runFinacle(f.workbook(sheet));
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_EQ(f.count("nregavaq.dbo.finaclemaster"), 0u);
    ASSERT_EQ(f.person.messages.size(), 3u);  // the part file's message, then the two failure boxes
    EXPECT_EQ(f.person.messages[1].kind, "alert");
    EXPECT_EQ(f.person.messages[1].text.find("Enter correct Servername"), std::string::npos) << f.person.messages[1].text;
    EXPECT_NE(f.person.messages[1].text.find("Sitaram Prasad"), std::string::npos) << f.person.messages[1].text;
}

TEST(FinacleImport, NeedsTheBankDetails)
{
    NodalFixture f;
    EXPECT_TRUE(FinacleImport::bankDetails(*f.settings));
    store::BankDetails{"VOZE0001234", "   ", "40001000", "Nodal SO"}.save(*f.settings);
    EXPECT_FALSE(FinacleImport::bankDetails(*f.settings));
}
