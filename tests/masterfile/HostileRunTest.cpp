// The master file run against workbooks and data a careless or hostile user brings: each case
// says what the run must say and exactly which part files are on disk afterwards.
#include "masterfile/GenerationFixture.h"
#include "masterfile/PartFiles.h"
#include "masterfile/PensionIdRule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

using namespace pensora;
using masterfile::GenerationOutcome;
using Kind = GenerationOutcome::Kind;
using test::GenerationFixture;

namespace {

using Files = std::set<std::string>;

// The part files and temporary files in the folder.
Files partsOnDisk(const std::filesystem::path& folder)
{
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        auto name = entry.path().filename().string();
        if (name.ends_with(".xml") || name.ends_with(".tmp"))
            files.insert(name);
    }
    return files;
}

std::string stem(const GenerationFixture& installation)
{
    const auto& office = installation.bank.installation();
    return office.name + "_" + office.pincode + "_MC_" + test::today("%d%m%Y");
}

// A workbook of the bank's pensioners but the first, and these rows after them.
std::string workbookWith(GenerationFixture& installation, std::vector<demo::Beneficiary> extra)
{
    std::vector<demo::Beneficiary> rows;
    auto pensioners = installation.bank.pensioners();
    for (size_t i = 1; i < pensioners.size(); ++i)
        rows.push_back(GenerationFixture::beneficiary(pensioners[i].account->jobcards.front(),
                                                      pensioners[i].account->name));
    rows.insert(rows.end(), extra.begin(), extra.end());
    auto file = installation.home.file("beneficiaries.xlsx");
    demo::writeBeneficiaryWorkbook(file, rows);
    return file.string();
}

// The head office's closed H1 account carries the pension ID of its first live H2 account.
demo::SavingsBank closedAndLiveAccountShareAPensionId(demo::SavingsBank bank)
{
    auto& ho = bank.offices[0];
    const std::string id = demo::scenario::account(ho, "H2").jobcards.front();
    for (auto& account : ho.accounts)
        if (account.actype == "H1" && !account.live()) {
            account.jobcards = {id};
            return bank;
        }
    throw std::logic_error("no closed H1 account");
}

// Two parts of an earlier run, and what a killed run left: a part and a stamped report half-written.
void leaveEarlierParts(GenerationFixture& installation)
{
    for (const char* suffix : {"_1.xml", "_2.xml", "_3.xml.tmp"})
        std::ofstream(installation.home.file(stem(installation) + suffix)) << "earlier";
    std::ofstream(installation.home.file("Missing_in_StateData_20261101093000.txt.tmp")) << "cut in the mid";
}

demo::Beneficiary unknown(const std::string& benId) { return GenerationFixture::beneficiary(benId, "Stranger"); }

std::function<std::string(GenerationFixture&)> pensionersAnd(std::vector<demo::Beneficiary> extra)
{
    return [extra](GenerationFixture& f) { return workbookWith(f, extra); };
}

std::string repeatedBenId(GenerationFixture& f)
{
    const auto* second = f.bank.pensioners()[1].account;
    return workbookWith(f, {GenerationFixture::beneficiary(second->jobcards.front(), second->name)});
}

std::string strangersOnly(GenerationFixture& f)
{
    auto file = f.home.file("beneficiaries.xlsx");
    demo::writeBeneficiaryWorkbook(file, {unknown("987654321")});
    return file.string();
}

struct Case {
    const char* name;
    std::function<demo::SavingsBank(demo::SavingsBank)> bank = [](demo::SavingsBank b) { return b; };
    std::function<void(GenerationFixture&)> prepare = [](GenerationFixture&) {};
    std::function<std::string(GenerationFixture&)> workbook = pensionersAnd({});
    std::vector<bool> answers = {};
    std::string office = {};  // the installation's own office name, when not the bank's
    std::string ifsc = {};    // the IFSC code of the window, when not the saved one
    Kind kind = Kind::Completed;
    std::string says = {};  // a message of the run holds this
    std::function<Files(const std::string& stem)> parts = [](const std::string& stem) {
        return Files{stem + "_1.xml"};
    };
};


const char* const ruleSays = "pension ID(s) would give a doubled or a false record";
const auto none = [](const std::string&) { return Files{}; };
// The half-written files go unasked, also when the earlier parts are kept.
const auto earlier = [](const std::string& stem) { return Files{stem + "_1.xml", stem + "_2.xml"}; };

}  // namespace

TEST(HostileRun, EachFaultIsRefusedOrRightAndLeavesExactlyTheRightParts)
{
    const Case cases[] = {
        {.name = "a Ben_ID of empty text (a formula's result) joins no account",
         .bank = demo::scenario::withAccountWithoutJobcard,
         .workbook = pensionersAnd({unknown("=\"\"")}),
         .says = "records written in 1 part file(s)"},
        {.name = "a Ben_ID 0 would pair with every account without a pension ID",
         .bank = demo::scenario::withAccountWithoutJobcard,
         .workbook = pensionersAnd({unknown("0")}),
         .kind = Kind::StoppedByRule,
         .says = ruleSays,
         .parts = none},
        {.name = "a pension ID on accounts of two offices",
         .bank = demo::scenario::withDuplicateJobcardAcrossOffices,
         .kind = Kind::StoppedByRule,
         .says = ruleSays,
         .parts = none},
        {.name = "a pension ID on a closed and a live account",
         .bank = closedAndLiveAccountShareAPensionId,
         .kind = Kind::StoppedByRule,
         .says = ruleSays,
         .parts = none},
        {.name = "a repeated row of the office-code list",
         .prepare = [](GenerationFixture& f) {
             f.server->execute("insert into post.dbo.kivo_data select * from post.dbo.kivo_data where fundaracode = '" +
                               f.bank.headOffice().code + "'");
         },
         .kind = Kind::StoppedByRule,
         .says = ruleSays,
         .parts = none},
        {.name = "a Ben_ID repeated in the workbook",
         .workbook = repeatedBenId,
         .kind = Kind::StoppedByRule,
         .says = ruleSays,
         .parts = none},
        {.name = "a control character in a cell",
         .workbook = pensionersAnd({GenerationFixture::beneficiary("987654321", "Ram\x01Lal")}),
         .kind = Kind::WorkbookRefused,
         .says = "holds the control character 0x01, which an XML file cannot carry",
         .parts = none},
        {.name = "an earlier run's parts kept on No",
         .prepare = leaveEarlierParts,
         .answers = {false},
         .kind = Kind::Declined,
         .says = "No part file was written: the files of the earlier run are kept.",
         .parts = earlier},
        {.name = "an earlier run's parts replaced on Yes", .prepare = leaveEarlierParts, .answers = {true}},
        {.name = "a holder name longer than its column is cut and named",
         .bank = [](demo::SavingsBank b) { return demo::scenario::withLongHolderName(b, "H2"); },
         .says = "Names cut to their column (1): "},
        {.name = "no beneficiary matches",
         .workbook = strangersOnly,
         .says = "No beneficiary of the workbook matched: the part file "},
        {.name = "an office name that climbs out of the program folder",
         .office = "../../x H.O",
         .kind = Kind::Refused,
         .says = "The office ../../x H.O (",
         .parts = none},
        {.name = "an office name with a path separator",
         .office = "Karnal/City H.O",
         .kind = Kind::Refused,
         .says = "holds \"/\"",
         .parts = none},
        {.name = "an IFSC code longer than its column",
         .ifsc = "SBIN00012345678",
         .kind = Kind::Refused,
         .says = "IFSC Code of Bank may hold at most 13 characters; the entry has 15.",
         .parts = none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GenerationFixture installation(c.bank(demo::scenario::small()));
        c.prepare(installation);
        for (bool answer : c.answers)
            installation.person.answer(answer);
        std::string workbook = c.workbook(installation);

        const auto& own = installation.bank.installation();
        masterfile::MasterFileGeneration generation([&]() -> store::TrackedConnection& { return *installation.server; },
                                                    *installation.settings,
                                                    {c.office.empty() ? own.name : c.office, own.pincode},
                                                    installation.person);
        auto readiness = generation.load();
        auto outcome = generation.run({workbook, masterfile::LayoutOption::MC,
                                       c.ifsc.empty() ? readiness.ifscCode : c.ifsc, readiness.bankAccount});

        EXPECT_EQ(outcome.kind, c.kind);
        const auto& messages = installation.person.messages;
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                                [&](const auto& m) { return m.text.find(c.says) != std::string::npos; }))
            << c.says << "\nfirst message: " << (messages.empty() ? "" : messages.front().text);
        EXPECT_EQ(partsOnDisk(installation.home.path()), c.parts(stem(installation)));
        // Nothing was written above the program folder.
        const std::string climbed = "x H.O_" + own.pincode + "__" + test::today("%d%m%Y") + "_1.xml";
        for (auto folder = installation.home.path(); folder != folder.parent_path(); folder = folder.parent_path()) {
            EXPECT_FALSE(std::filesystem::exists(folder / climbed));
        }
        for (const auto& part : outcome.parts)
            for (const auto& record : test::readPart(part))
                EXPECT_NE(record.front().second, "0");
    }
}

// The rule's report lists every record of each offending pension ID with its account, office and
// the reason.
TEST(HostileRun, TheRulesReportListsEachOffendingPensionIdWithItsAccountsAndOffices)
{
    GenerationFixture installation(demo::scenario::withDuplicateJobcardAcrossOffices(demo::scenario::small()));
    installation.server->execute("insert into post.dbo.kivo_data select * from post.dbo.kivo_data where fundaracode = '" +
                                 installation.bank.offices[2].code + "'");
    auto outcome = installation.generate(workbookWith(installation, {}));

    ASSERT_EQ(outcome.kind, Kind::StoppedByRule);
    EXPECT_EQ(outcome.checkReport, installation.home.file(masterfile::PensionIdRule::ReportName));
    EXPECT_EQ(installation.person.messages.back(), (test::RecordingOperator::Message{"report", outcome.checkReport.string(), ""}));
    std::string expected = test::readFile(std::filesystem::path(PENSORA_TEST_DATA) / "masterfile" / "pensionid_rule.txt");
    std::string crlf;
    for (char c : expected)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(test::readFile(outcome.checkReport), crlf);
}
