/*
 * Tests master-file generation end to end through GenerationFixture: loading the window, running
 * from a workbook, and then checking what lands on disk, what is left in the working tables and
 * which messages the operator was shown, in what order. Two helpers turn the output into
 * comparable values: one reads every part file into element-name to text maps, the other splits a
 * CRLF report into its lines. The cases cover a full run with its reports, manifest and cut names,
 * the pension ID checks that stop a run, refused paths and workbooks, statements the server
 * refuses, the load-time checks, the run lock and a refused run keeping the last run's tables.
 */
#include "masterfile/FileDigest.h"
#include "masterfile/GenerationFixture.h"
#include "masterfile/PartFiles.h"
#include "reports/TextLayout.h"
#include "store/RunLock.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace pensora;
using masterfile::GenerationOutcome;
using masterfile::LayoutOption;
using Kind = GenerationOutcome::Kind;
using Message = test::RecordingOperator::Message;
using test::GenerationFixture;

namespace {

// Sample workbooks under the build's test data folder, each of a given layout or fault.
const std::filesystem::path workbooks = std::filesystem::path(PENSORA_TEST_DATA) / "workbook";

// Report headers carry the date as dd/mm/yyyy, unlike the ddmmyyyy stamp in part-file names.
std::string today() { return test::today("%d/%m/%Y"); }

// Every record of the part files, each element's text by name.
std::vector<std::map<std::string, std::string>> records(const std::vector<std::filesystem::path>& parts)
{
    // Records of all parts go into one flat list, so a test does not depend on how the run splits
    // records across parts.
    std::vector<std::map<std::string, std::string>> out;
    for (const auto& part : parts)
        for (const auto& record : test::readPart(part))
            out.emplace_back(record.begin(), record.end());
    return out;
}

// Splits a report on CRLF. A leading CRLF gives an empty first line, which is how the reports
// begin, and a final CRLF adds no empty last line.
std::vector<std::string> lines(const std::filesystem::path& file)
{
    std::string text = test::readFile(file);
    std::vector<std::string> out;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        out.push_back(text.substr(start, end - start));
        // Steps over both characters of the CRLF to the start of the next line.
        start = end + 2;
    }
    return out;
}

// The server details are suggested only when the connection could not be opened.
const char* const advice = "Enter correct Servername and Password";

}  // namespace

// The workbook holds every pensioner but the first and also a stranger, so both difference reports
// have rows, while a long office name and a long holder name test cutting to column width.
TEST(MasterFileGenerationTest, WritesThePairsWhosePensionIdsMatchAndReportsBothSidesDifferences)
{
    // Sub office 1's name is longer than State_master's so_name, and the first pensioner's name
    // longer than QOR_TEMP's: both are cut to their columns.
    GenerationFixture installation(demo::scenario::withLongHolderName(
        demo::scenario::withOfficeName(demo::scenario::small(), "Shri Guru Nanak Dev Nagar SO"), "H1"));
    auto outcome = installation.generate(installation.pensionersWorkbook());

    ASSERT_EQ(outcome.kind, Kind::Completed) << (installation.person.messages.empty() ? "" : installation.person.messages[0].text);
    // Pairs of pension ID and account number expected in the parts: one for each pensioner from
    // index 1 on, matching the rows of pensionersWorkbook.
    std::set<std::pair<std::string, std::string>> expected, written;
    std::map<std::string, const demo::Account*> accounts;
    auto pensioners = installation.bank.pensioners();
    for (size_t i = 1; i < pensioners.size(); ++i) {
        expected.insert({pensioners[i].account->jobcards.front(), pensioners[i].account->acctno});
        accounts[pensioners[i].account->acctno] = pensioners[i].account;
    }
    auto found = records(outcome.parts);
    for (const auto& record : found) {
        written.insert({record.at("ben_unique_id"), record.at("Ben_ACNO")});
        const demo::Account* account = accounts[record.at("Ben_ACNO")];
        ASSERT_NE(account, nullptr);
        // The account type picks the disbursement mode: H1 gives "4", any other type gives "5".
        EXPECT_EQ(record.at("Mode_of_Disbursement"), account->actype == "H1" ? "4" : "5");
        EXPECT_EQ(record.at("AC_Opening_Date"), account->opendate.shortDate());
        EXPECT_EQ(record.size(), 29u);
        // Fixed-width fields are padded with blanks: the 11-character IFSC gets 2 blanks to reach
        // 13, and the 11-digit bank account gets 9 to reach 20.
        EXPECT_EQ(record.at("IFSC_code"), "SBIN0001234  ");
        EXPECT_EQ(record.at("Head_PO_Bank_ACNO"), "30012345678         ");
        const auto* office = installation.bank.findOffice(record.at("Fundara_Code"));
        ASSERT_NE(office, nullptr);
        EXPECT_EQ(record.at("VAQ_code"), office->vaqcode);
        // so_name is the office name cut to 20 characters, then left-aligned in 20.
        EXPECT_EQ(record.at("so_name"), reports::TextLayout::left(reports::TextLayout::cut(office->name, 20), 20));
    }
    EXPECT_EQ(written, expected);
    EXPECT_EQ(outcome.records, static_cast<long long>(expected.size()));
    EXPECT_EQ(outcome.parts.size(), 1u);
    // "Shri Guru Nanak Dev Nagar SO" cut to 20 characters leaves "Shri Guru Nanak Dev " with its
    // trailing blank, which proves the cut took place.
    EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                            [](const auto& r) { return r.at("so_name") == "Shri Guru Nanak Dev "; }));

    const auto& messages = installation.person.messages;
    // Six messages in order: the window title, the state-data difference, a report, the
    // Fundarapost difference, then more up to the closing summary at index 5.
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages[0].title, "Export NIC Data");
    EXPECT_EQ(messages[5], (Message{"inform",
                                    std::to_string(outcome.records) + " records written in 1 part file(s):\n" +
                                        outcome.parts[0].string() + "\nWhat was sent: " + outcome.manifest.string() +
                                        "\nNames cut to their column (1): " + outcome.namesCut->string(),
                                    "Info Done"}));
    // The manifest names the workbook and each part by their SHA-256, and the names cut.
    auto manifest = lines(outcome.manifest);
    // Compares whole lines, so the label spacing in the manifest must match exactly.
    auto has = [&](const std::string& line) { return std::find(manifest.begin(), manifest.end(), line) != manifest.end(); };
    EXPECT_TRUE(has("Workbook SHA-256 : " + masterfile::sha256OfFile(installation.home.file("beneficiaries.xlsx"))));
    EXPECT_TRUE(has("  " + outcome.parts[0].filename().string() + "  " + std::to_string(outcome.records) +
                    " records  SHA-256 " + masterfile::sha256OfFile(outcome.parts[0])));
    EXPECT_TRUE(has("Names cut to their column: 1, listed in " + outcome.namesCut->string()));
    EXPECT_TRUE(has("Workbook rows refused: none"));
    // The long holder name belongs to the pensioner left out of the workbook: only the office's is cut.
    const auto& longNamed = installation.bank.offices[1];
    // The row for the cut office name leaves the account column blank (17 spaces), then shows the
    // office code in 11, the whole name in 51, and the kept 19 characters.
    EXPECT_EQ(lines(*outcome.namesCut),
              (std::vector<std::string>{"", "Names cut to the width of their column in the part files",
                                        std::string(110, '-'),
                                        "    Account No.  Office      Whole name                                          Kept",
                                        std::string(110, '-'),
                                        std::string(17, ' ') + reports::TextLayout::left(longNamed.code, 11) + " " +
                                            reports::TextLayout::left(longNamed.name, 51) + " Shri Guru Nanak Dev"}));
    // The message text, with its misspellings, is compared exactly as the run produces it.
    EXPECT_EQ(messages[1], (Message{"inform",
                                    "Account Details avaialble in Fundarapost by not available in State Government, to "
                                    "see the details open " + outcome.missingInStateData.string(),
                                    "Info Done"}));
    EXPECT_EQ(messages[2].kind, "report");
    EXPECT_EQ(messages[3].text, "Account Details avaialble in State Government by not available in Fundarapost, to "
                                "see the details open " + outcome.missingInFundarapost.string());
    EXPECT_EQ(outcome.missingInStateData.parent_path(), installation.home.path());
    // The name is the prefix and suffix around a 14-character stamp, which is checked only by its
    // length.
    EXPECT_EQ(outcome.missingInStateData.filename().string().size(), std::string("Missing_in_StateData_.txt").size() + 14);

    // The stranger's scheme "Old Age Pension" is wider than the 9-character Scheme heading and
    // runs into the name column.
    EXPECT_EQ(lines(outcome.missingInFundarapost),
              (std::vector<std::string>{
                  "", " Account details missing in Fundarapost Data as on " + today(), std::string(106, '-'),
                  "      Pen ID  District Name              Village Name               Scheme   Pensioner Name ",
                  std::string(106, '-'),
                  "   987654321  Hamirpur                   Hamirpur MC                Old Age Pension Unknown Person"}));
    // The first pensioner, left out of the workbook, and the closed H1 accounts of every office.
    auto stateData = lines(outcome.missingInStateData);
    // Five heading lines, then at least one account row.
    ASSERT_GE(stateData.size(), 6u);
    EXPECT_EQ(stateData[1], " Account details missing in State Government Data as on " + today());
    EXPECT_EQ(stateData[3],
              "    Account No.  Holder Name                Poname                Opendate   Actype  Pension ID ");
    const auto& first = *pensioners[0].account;
    // Rebuilds the expected row: account right-aligned in 15, two blanks, name cut to 25 in 27,
    // office cut to 20 in 22, date in 12, type in 4, four blanks, then the pension ID.
    std::string firstLine = reports::TextLayout::right(first.acctno, 15) + "  " +
                            reports::TextLayout::left(reports::TextLayout::cut(first.name, 25), 27) +
                            reports::TextLayout::left(reports::TextLayout::cut(pensioners[0].office->name, 20), 22) +
                            reports::TextLayout::left(first.opendate.shortDate(), 12) +
                            reports::TextLayout::left(first.actype, 4) + "    " + first.jobcards.front();
    EXPECT_NE(std::find(stateData.begin(), stateData.end(), firstLine), stateData.end()) << firstLine;
    // The left-out first pensioner is the H1 holder given the long name, so that name is cut only
    // in this report and never in a part.
    EXPECT_EQ(first.name, demo::scenario::longHolderName);
    // QOR_TEMP's name column keeps the first 30 characters.
    EXPECT_EQ(installation.rows("select name from post.dbo.qor_temp where acctno = '" + first.acctno + "'"),
              (test::Rows{{demo::scenario::longHolderName.substr(0, 30)}}));

    // One query line in qry_qortemp.txt for each office of the bank.
    EXPECT_EQ(lines(installation.home.file("qry_qortemp.txt")).size(), installation.bank.offices.size());
    EXPECT_EQ(test::readFile(installation.home.file("qry.txt")), "select * from post.dbo.state_master\r\n");
    EXPECT_EQ(lines(installation.home.file("qry1.txt")).size(), 1u);
    // errorqry.txt is written only when a statement is refused, so a clean run leaves none.
    EXPECT_FALSE(std::filesystem::exists(installation.home.file("errorqry.txt")));
}

// A State_temp row without Ben_ID (the blank row of the sheet) must not empty the report of
// accounts missing in the state data.
TEST(MasterFileGenerationTest, ABlankSheetRowLeavesTheAccountsMissingInTheStateDataListed)
{
    // Pension ID 100001 is the one the mc.xlsx sample is expected to match, which gives one
    // record.
    GenerationFixture installation(demo::scenario::withPensionId(demo::scenario::small(), "100001"));
    auto outcome = installation.generate((workbooks / "mc.xlsx").string());

    ASSERT_EQ(outcome.kind, Kind::Completed);
    EXPECT_EQ(outcome.records, 1);
    auto collected = installation.server->query("select count(*) from post.dbo.qor_temp")->value(size_t{0}).toInteger();
    // Five heading lines plus every collected account except the one that matched; the blank sheet
    // row must not make the list empty.
    EXPECT_EQ(static_cast<long long>(lines(outcome.missingInStateData).size()), 5 + *collected - 1);
    // Five heading lines plus the three workbook rows that have no account.
    EXPECT_EQ(lines(outcome.missingInFundarapost).size(), 5u + 3u);
}

TEST(MasterFileGenerationTest, EachPensionIdCheckStopsTheRunWithItsMessageAndReport)
{
    using Modifier = std::function<demo::SavingsBank(demo::SavingsBank)>;
    // Builds a bank modifier that gives the scenario's account the pension ID id.
    auto pensionId = [](const char* id) { return [id](demo::SavingsBank bank) { return demo::scenario::withPensionId(bank, id); }; };
    struct Case {
        const char* name;
        Modifier modify;
        const char* report;
        // A message ending in a blank is completed with the report's path before it is compared.
        std::string message;  // the report's path follows when it ends with a blank
        size_t rows;
    } cases[] = {
        {"a letter in the pension ID", pensionId("12A4"), "jobdisc.txt",
         "First enter correct SSP ID number for this offices and then retry.......", 1},
        {"eleven digits", pensionId("12345678901"), "jobdisc.txt",
         "First enter correct SSP ID number for this offices and then retry.......", 1},
        {"ten digits pass the first check", pensionId("1234567890"), "fundarajobdisc.txt",
         "First enter correct Jobcard Number in Fundara post for this offices and then retry.......", 1},
        {"an account with two pension IDs", demo::scenario::withAccountRepeatedInOffice, "accduplicate.txt",
         "Duplicate Account numbers found in Jobcard / Pension ID details . Hence exits ", 2},
        {"a pension ID on two accounts of an office", demo::scenario::withDuplicateJobcardInOffice,
         "jobcardduplicate.txt", "Duplicate Job Cards  found in Accounts details . Hence exits ", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GenerationFixture installation(c.modify(demo::scenario::small()));
        auto outcome = installation.generate(installation.pensionersWorkbook());

        auto report = installation.home.file(c.report);
        std::string message = c.message.back() == ' ' ? c.message + report.string() : c.message;
        EXPECT_EQ(outcome.kind, Kind::StoppedByCheck);
        EXPECT_EQ(outcome.checkReport, report);
        EXPECT_EQ(installation.person.messages,
                  (std::vector<Message>{{"inform", message, "Info Done"}, {"report", report.string(), ""}}));
        // Each check report has five heading lines before its rows.
        EXPECT_EQ(lines(report).size(), 5 + c.rows);
        EXPECT_TRUE(installation.outputFiles(".xml").empty());
    }
}

TEST(MasterFileGenerationTest, CheckReportRowsAreLaidOutInTheirColumns)
{
    GenerationFixture installation(demo::scenario::withPensionId(demo::scenario::small(), "12A4"));
    // An empty path still leads to the checks being run, since they come before the path is
    // examined, so the report is written anyway.
    installation.generate("");
    auto ho = installation.bank.headOffice();
    const auto& account = demo::scenario::account(ho, "H1");
    // Heading rule of 80 dashes, then the account right-aligned in 15, two blanks, the office name
    // in 35, the code in 15, then the offending ID.
    EXPECT_EQ(lines(installation.home.file("jobdisc.txt")),
              (std::vector<std::string>{
                  "", "Pension ID having non numeric values", std::string(80, '-'),
                  "    Account No.  Poname                            Pocode          Jobcard  ", std::string(80, '-'),
                  reports::TextLayout::right(account.acctno, 15) + "  " + reports::TextLayout::left(ho.name, 35) +
                      reports::TextLayout::left(ho.code, 15) + "12A4"}));
}


TEST(MasterFileGenerationTest, RefusesAMissingOrForeignWorkbookPathAfterTheChecks)
{
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {{"   ", "Please select the Excel file...       "},
                 {"book.csv", "Please select Excel file...       "},
                 {"book.xl", "Please select Excel file...       "}};
    GenerationFixture installation;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        installation.person.messages.clear();
        EXPECT_EQ(installation.generate(c.path).kind, Kind::PathRefused);
        EXPECT_EQ(installation.person.messages, (std::vector<Message>{{"inform", c.message, "Data transfer"}}));
        // The duplicate-card report exists, which shows the checks ran before the path was
        // refused.
        EXPECT_TRUE(std::filesystem::exists(installation.home.file("jobcardduplicate.txt")));
    }
}

TEST(MasterFileGenerationTest, AWorkbookOfTheOtherLayoutOrUnreadableEndsTheRunWithoutParts)
{
    GenerationFixture installation;
    // A village-layout workbook given with the MC option is refused as a layout mismatch.
    EXPECT_EQ(installation.generate((workbooks / "village.xlsx").string(), LayoutOption::MC).kind,
              Kind::WorkbookRefused);
    EXPECT_EQ(installation.person.messages.back().text,
              "excel file data and option you selected is not matching hence exits...");

    installation.person.messages.clear();
    // A workbook whose sheet is not Sheet1 gives a single alert.
    EXPECT_EQ(installation.generate((workbooks / "other-sheet.xlsx").string()).kind, Kind::WorkbookRefused);
    ASSERT_EQ(installation.person.messages.size(), 1u);
    EXPECT_EQ(installation.person.messages[0].kind, "alert");
    EXPECT_TRUE(installation.person.messages[0].text.ends_with("Excel sheet name is not with Sheet1 . Hence exits...."));
    EXPECT_TRUE(installation.outputFiles(".xml").empty());
}

TEST(MasterFileGenerationTest, TakesAWorkbookWhoseExtensionIsInCapitals)
{
    GenerationFixture installation;
    auto upper = installation.home.file("PENSIONERS.XLSX");
    std::filesystem::copy_file(installation.pensionersWorkbook(), upper);
    auto outcome = installation.generate(upper.string());
    EXPECT_EQ(outcome.kind, Kind::Completed) << installation.person.messages.at(0).text;

    // Taken, then refused for its own reason alone: there is no such file.
    installation.person.messages.clear();
    auto missing = installation.home.file("MISSING.XLS");
    // The capital .XLS extension passes the path check, so the refusal is that the file cannot be
    // opened and does not mention a sheet.
    EXPECT_EQ(installation.generate(missing.string()).kind, Kind::WorkbookRefused);
    ASSERT_EQ(installation.person.messages.size(), 1u);
    EXPECT_TRUE(installation.person.messages[0].text.starts_with("The workbook " + missing.string() + " cannot be opened"));
    EXPECT_EQ(installation.person.messages[0].text.find("Sheet1"), std::string::npos);
}

TEST(MasterFileGenerationTest, AnEmptyWorkbookOrAMissingColumnIsNamedAsSuch)
{
    GenerationFixture installation;
    auto empty = workbooks / "empty-sheet.xlsx";
    EXPECT_EQ(installation.generate(empty.string()).kind, Kind::WorkbookRefused);
    // The refusal text is the one BeneficiaryImport builds for this path.
    EXPECT_EQ(installation.person.messages.back().text, masterfile::BeneficiaryImport::emptyMessage(empty));

    // A missing column is told as a refused statement is, the insert in errorqry.txt; the workbook
    // is refused before any table is emptied.
    installation.person.messages.clear();
    auto withoutCode = workbooks / "without-mc-code.xls";
    EXPECT_EQ(installation.generate(withoutCode.string()).kind, Kind::WorkbookRefused);
    // The refused insert is recorded in errorqry.txt, just as a refused statement is.
    std::string refused = test::readFile(installation.home.file("errorqry.txt"));
    EXPECT_TRUE(refused.starts_with("insert into post.dbo.state_temp ")) << refused;
    ASSERT_EQ(installation.person.messages.size(), 2u);
    EXPECT_TRUE(installation.person.messages[0].text.starts_with(
        "Invalid column name 'mc_code'. Sheet1 of the workbook " + withoutCode.string() + " has no such column. insert"))
        << installation.person.messages[0].text;
    EXPECT_TRUE(installation.outputFiles(".xml").empty());
}

// An office without a VAQ code leaves a null in State_master: found before any part is written.
TEST(MasterFileGenerationTest, ANullInTheMasterTableStopsTheRunBeforeAnyPartNamingAccountAndColumn)
{
    GenerationFixture installation;
    const auto& so = installation.bank.offices.at(1);
    // A null VAQ code on a sub office carries into State_master as a null for its accounts.
    installation.server->execute("update post.dbo.kivo_data set vaqcode = NULL where fundaracode = '" + so.code + "'");
    auto outcome = installation.generate(installation.pensionersWorkbook());

    EXPECT_EQ(outcome.kind, Kind::Failed);
    EXPECT_TRUE(installation.outputFiles(".xml").empty());
    const auto& messages = installation.person.messages;
    ASSERT_EQ(messages.size(), 2u);
    // errorqry.txt holds the query that found the null, and errorqry1.txt the insert, which must
    // match qry1.txt.
    std::string errorQuery = lines(installation.home.file("errorqry.txt")).at(0);
    std::string insert = lines(installation.home.file("errorqry1.txt")).at(0);
    EXPECT_EQ(insert, lines(installation.home.file("qry1.txt")).at(0));
    EXPECT_EQ(messages[0].kind, "alert");
    EXPECT_EQ(messages[0].title, "KX - Utility");
    EXPECT_TRUE(messages[0].text.starts_with("The account ")) << messages[0].text;
    EXPECT_NE(messages[0].text.find(" of office " + so.code + " has no value in the column VAQ_code"), std::string::npos);
    EXPECT_TRUE(messages[0].text.ends_with(errorQuery));
    EXPECT_TRUE(messages[1].text.ends_with(insert));
    for (const auto& message : messages)
        EXPECT_EQ(message.text.find(advice), std::string::npos) << message.text;
}

TEST(MasterFileGenerationTest, AStatementRefusedMidRunGoesToTheHandlerWithItsStatementFiles)
{
    GenerationFixture installation;
    // Dropping qor_temp makes the run's truncate statement fail partway through the run.
    installation.server->execute("drop table post.dbo.qor_temp");
    auto outcome = installation.generate(installation.pensionersWorkbook());

    EXPECT_EQ(outcome.kind, Kind::Failed);
    EXPECT_EQ(test::readFile(installation.home.file("errorqry.txt")), "truncate table post.dbo.qor_temp\r\n");
    const auto& messages = installation.person.messages;
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].text.ends_with("truncate table post.dbo.qor_temp"));
    EXPECT_EQ(messages[1].text.find(advice), std::string::npos);
    EXPECT_TRUE(installation.outputFiles(".xml").empty());
}

TEST(MasterFileGenerationTest, ARowTheServerRefusesNamesItsInsertAndLeavesStateTempEmpty)
{
    GenerationFixture installation;
    // This sample's Ben_ID is text, which the server cannot convert to int.
    auto outcome = installation.generate((workbooks / "text-ben-id.xls").string());

    EXPECT_EQ(outcome.kind, Kind::Failed);
    std::string refused = test::readFile(installation.home.file("errorqry.txt"));
    EXPECT_TRUE(refused.starts_with("insert into post.dbo.state_temp ")) << refused;
    EXPECT_NE(refused.find("'BEN-0001'"), std::string::npos) << refused;
    ASSERT_EQ(installation.person.messages.size(), 2u);
    EXPECT_TRUE(installation.person.messages[0].text.starts_with(
        "Row 2 of the workbook: Conversion failed when converting the varchar value 'BEN-0001' to data type "
        "int.insert into"));
    // After the refused row, state_temp is left with no rows.
    EXPECT_TRUE(installation.server->query("select * from post.dbo.state_temp")->empty());
}

TEST(MasterFileGenerationTest, LoadChecksBankDetailsMappingAndDatabases)
{
    const std::string vaq = "For some KIVO VAQ Codes FundaraPost Codes are not Matched. See Fundarapost-Kivo Mapping "
                            "report for detail...";
    const std::string offices = "For some fundarapost Codes KIVO VAQ codes are Not Matched. See Fundarapost-Kivo "
                                "Mapping report for detail...";
    const std::string both = "For  both  KIVO VAQ Codes and  FundaraPost Codes  Matching not completed. See "
                             "Fundarapost-Kivo Mapping report for detail...";
    const std::string database = "Database details available in fundarapost but physical database not found in MQL "
                                 "Server. See Fundarapost-Kivo Mapping report for detail...";
    struct Case {
        const char* name;
        std::vector<std::string> statements;
        bool missingDatabase;
        bool blankBank;
        std::vector<std::string> messages;
        // checkState is 2 when the mapping is confirmed, 1 otherwise; blank bank details alone do
        // not change it.
        int checkState;
    } cases[] = {
        {"all confirmed", {}, false, false, {}, 2},
        {"bank details blank", {}, false, true, {"First Update the Bank details and use this option..."}, 2},
        {"HO's VAQ code unmatched", {"update post.dbo.kivo_data set arrow = 0"}, false, false, {vaq}, 1},
        {"an office unmatched", {"update post.dbo.pos set allow = 0 where pocata <> 'H'"}, false, false, {offices}, 1},
        {"both", {"update post.dbo.kivo_data set arrow = 0", "update post.dbo.pos set allow = 0"}, false, false, {both}, 1},
        {"a database missing", {}, true, false, {database}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bank = demo::scenario::small();
        GenerationFixture installation(c.missingDatabase ? demo::scenario::withMissingSoDatabase(bank) : bank);
        if (c.missingDatabase)
            installation.server->execute("update post.dbo.pos set allow = 1");
        if (c.blankBank)
            store::BankDetails{" ", "30012345678", "1", "N"}.save(*installation.settings);
        for (const auto& statement : c.statements)
            installation.server->execute(statement);

        auto readiness = installation.generation().load();

        std::vector<std::string> texts;
        for (const auto& message : installation.person.messages)
            texts.push_back(message.text);
        EXPECT_EQ(texts, c.messages);
        EXPECT_EQ(readiness.checkState, c.checkState);
        EXPECT_EQ(readiness.bankDetailsMissing, c.blankBank);
        EXPECT_EQ(readiness.hoName, installation.bank.headOffice().name);
        EXPECT_EQ(readiness.bankAccount, "30012345678");
    }
}

TEST(MasterFileGenerationTest, ASecondRunIsRefusedWhileAnotherHoldsTheWorkingTables)
{
    GenerationFixture installation;
    // A second connection to the same database file holds the run lock, as another program would.
    auto other = sql::EmbeddedServer::open(installation.home.file("embedded-server.db"));
    store::RunLock held(*other, "the office-code import");
    // A marker row that a run getting past the lock would clear.
    installation.server->execute("insert into post.dbo.qor_temp (acctno) values ('kept')");

    auto outcome = installation.generate(installation.pensionersWorkbook());

    EXPECT_EQ(outcome.kind, Kind::Busy);
    EXPECT_EQ(installation.person.messages,
              (std::vector<Message>{{"inform", installation.person.messages.back().text, "Info Done"}}));
    // The marker survives: the refused run emptied no working table.
    EXPECT_EQ(installation.server->query("select acctno from post.dbo.qor_temp")->value(size_t{0}).toText(), "kept");
    // The checks' reports belong to the run that holds the lock: none is written over.
    for (const char* report : {"jobdisc.txt", "fundarajobdisc.txt", "accduplicate.txt", "jobcardduplicate.txt"})
        EXPECT_FALSE(std::filesystem::exists(installation.home.file(report))) << report;
}

// The workbook is read and checked before any working table is emptied: a run whose workbook
// cannot be read or lacks a column leaves the last run's records where they were.
TEST(MasterFileGenerationTest, AWorkbookThatCannotBeReadOrLacksAColumnLeavesTheLastRunsTablesWhole)
{
    GenerationFixture installation;
    ASSERT_EQ(installation.generate(installation.pensionersWorkbook()).kind, Kind::Completed);
    // Yields -1 when the count cannot be read as an integer, so it can never equal a real count.
    auto count = [&](const char* table) {
        return installation.server->query(std::string("select count(*) from post.dbo.") + table)
            ->value(size_t{0})
            .toInteger()
            .value_or(-1);
    };
    const long long qor = count("qor_temp"), temp = count("state_temp"), master = count("state_master");
    ASSERT_GT(master, 0);

    // A folder named like a workbook, so the path exists but is not a file.
    std::filesystem::create_directory(installation.home.file("folder.xlsx"));
    for (auto path : {installation.home.file("gone.xlsx"), installation.home.file("folder.xlsx"),
                      workbooks / "without-mc-code.xls"}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(installation.generate(path.string()).kind, Kind::WorkbookRefused);
        EXPECT_EQ(count("qor_temp"), qor);
        EXPECT_EQ(count("state_temp"), temp);
        EXPECT_EQ(count("state_master"), master);
    }
}
