#include "conversion/SspConversion.h"

#include "app/ProgramFolder.h"
#include "demo/AccountListWorkbook.h"
#include "demo/SavingsBankBuilder.h"
#include "demo/Scenarios.h"
#include "sql/EmbeddedServer.h"
#include "sql/SqlText.h"
#include "store/RunLock.h"
#include "store/TrackedConnection.h"
#include "store/WorkingTables.h"
#include "support/RecordingOperator.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace pensora;
using conversion::SspConversion;
using conversion::SspType;
using Outcome = SspConversion::Outcome;
using Message = test::RecordingOperator::Message;

namespace {

// A head office installation whose register of post offices is filled, as Save leaves it.
struct Installation {
    test::TempDir home;
    demo::SavingsBank bank;
    std::unique_ptr<store::TrackedConnection> server;

    explicit Installation(demo::SavingsBank built = demo::scenario::small()) : bank(std::move(built))
    {
        app::ProgramFolder::set(home.path());
        server = std::make_unique<store::TrackedConnection>(sql::EmbeddedServer::open(home.file("embedded-server.db")));
        demo::SavingsBankBuilder(*server).build(bank);
        store::WorkingTables::createAtStartup(*server);
        store::WorkingTables::rebuildRegister(*server);
    }

    // Every account of every office database: "database acctno" to its actype.
    std::map<std::string, std::string> accountTypes()
    {
        std::map<std::string, std::string> types;
        for (const auto& office : bank.offices)
            for (auto rows = server->query("select acctno,actype from " + office.dbname + ".dcl.indexreg");
                 !rows->atEnd(); rows->next())
                types[office.dbname + " " + rows->value(size_t{0}).toTrimmedText()] =
                    rows->value(size_t{1}).toTrimmedText();
        return types;
    }
};

using List = std::vector<demo::ListedAccount>;

const demo::Account& firstOf(const demo::Office& office, const std::string& actype)
{
    for (const auto& account : office.accounts)
        if (account.actype == actype && account.live())
            return account;
    throw std::logic_error("no account of type " + actype);
}

List unknownAccounts(size_t count)
{
    List list;
    for (size_t i = 0; i < count; ++i)
        list.push_back({std::to_string(9000000000ULL + i), i % 2 == 0});
    return list;
}

struct Case {
    const char* name;
    size_t office;  // index in the bank's offices
    SspType type;
    std::function<List(const demo::SavingsBank&)> list;
    std::vector<bool> answers;
    Outcome outcome;
    size_t leftAlone;
};

// The case's words, not its bytes, in the test log.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"only the heading row: told, nothing counted, nothing asked", 0, SspType::Window, [](auto&) { return List{}; }, {},
         Outcome::NothingListed, 0},
        {"no NS account listed: the no-account message, the report, no update", 0, SspType::Window,
         [](const demo::SavingsBank& bank) {
             return List{{firstOf(bank.offices[0], "H1").acctno}, {firstOf(bank.offices[0], "SB").acctno, true}};
         },
         {}, Outcome::NoneToUpdate, 2},
        {"NS mixed with H1, SB and another office's account, numeric and text cells: only the office's NS change", 0,
         SspType::Window, [](const demo::SavingsBank& bank) { return demo::AccountListWorkbook::mixFor(bank, 0); }, {},
         Outcome::Converted, 3},
        {"a sub office's list to Door Step changes its own database", 2, SspType::DoorStep,
         [](const demo::SavingsBank& bank) { return demo::AccountListWorkbook::mixFor(bank, 2); }, {},
         Outcome::Converted, 3},
        {"No to the second question changes nothing", 0, SspType::Window,
         [](const demo::SavingsBank& bank) { return demo::AccountListWorkbook::mixFor(bank, 0); }, {true, false},
         Outcome::Declined, 3},
        {"thousands listed, a quote among them: sent in several statements, NS found in the last", 1,
         SspType::DoorStep,
         [](const demo::SavingsBank& bank) {
             auto list = unknownAccounts(2500);
             list.push_back({"12'34"});
             list.push_back({firstOf(bank.offices[1], "NS").acctno, true});
             return list;
         },
         {}, Outcome::Converted, 2501},
    };
    return table;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name;
    for (const char* c = info.param.name; *c != '\0' && name.size() < 60; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

class Conversion : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(Conversion, ChangesExactlyTheListedNsAccountsOfTheOffice)
{
    const Case& c = GetParam();
    Installation installation;
    const auto& office = installation.bank.offices[c.office];
    auto list = c.list(installation.bank);
    auto workbook = installation.home.file("list.xlsx");
    demo::AccountListWorkbook::write(workbook, list);
    auto before = installation.accountTypes();

    test::RecordingOperator person;
    for (bool answer : c.answers)
        person.answer(answer);
    bool updating = false;
    SspConversion conversion(*installation.server, person);
    conversion.onUpdating([&] { updating = true; });
    auto result = conversion.run(office.name, c.type, workbook.string());

    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.leftAlone.size(), c.leftAlone);
    EXPECT_EQ(updating, c.outcome == Outcome::Converted);

    // What the office's NS accounts on the list become, and nothing else anywhere.
    auto expected = before;
    long long ns = 0;
    for (const auto& listed : list)
        for (const auto& account : office.accounts)
            if (account.acctno == listed.acctno && account.actype == "NS") {
                ++ns;
                if (c.outcome == Outcome::Converted)
                    expected[office.dbname + " " + account.acctno] = conversion::typeCode(c.type);
            }
    EXPECT_EQ(installation.accountTypes(), expected);
    EXPECT_EQ(result.counted, ns);
    EXPECT_EQ(result.changed, c.outcome == Outcome::Converted ? ns : 0);

    std::vector<Message> messages;
    const std::string report = installation.home.file(SspConversion::ReportFileName).string();
    if (c.outcome == Outcome::NothingListed)
        messages = {{"inform", SspConversion::NothingListedMessage, "Data transfer"}};
    if (c.outcome == Outcome::NoneToUpdate)
        messages = {{"inform", "No account number available for update ....", "Pensora"}, {"report", report, ""}};
    if (c.outcome == Outcome::Declined || c.outcome == Outcome::Converted)
        messages = {{"confirm",
                     "Ensure that imported data contains data of " + office.name +
                         " and to update Social Security Pension " + conversion::typeName(c.type) + " ?",
                     "Update TULV DATA"},
                    {"confirm",
                     "After Updation modification not possible, Change the Account type to SSP - " +
                         conversion::typeName(c.type) + "  ?",
                     "Update TULV DATA"}};
    if (c.outcome == Outcome::Converted) {
        messages.push_back({"inform",
                            "Account type changed to SSP -" + conversion::typeName(c.type) + " for " + office.name +
                                "  Successfully.....\n" + std::to_string(ns) + (ns == 1 ? " account" : " accounts") +
                                " changed, " + std::to_string(c.leftAlone) +
                                " listed accounts left alone (not found in the office, or not NS).",
                            "Pensora"});
        messages.push_back({"report", report, ""});
    }
    EXPECT_EQ(person.messages, messages);
}

INSTANTIATE_TEST_SUITE_P(Lists, Conversion, ::testing::ValuesIn(cases()), caseName);

TEST(ConversionReport, NamesEveryListedAccountLeftAloneAndWhy)
{
    Installation installation;
    const auto& ho = installation.bank.offices[0];
    auto workbook = installation.home.file("list.xlsx");
    demo::AccountListWorkbook::write(
        workbook, {{firstOf(ho, "NS").acctno, true}, {firstOf(ho, "H1").acctno}, {"555"}, {firstOf(ho, "H1").acctno}});
    test::RecordingOperator person;
    auto result = SspConversion(*installation.server, person).run(ho.name, SspType::DoorStep, workbook.string());
    ASSERT_EQ(result.outcome, Outcome::Converted);
    EXPECT_EQ(result.leftAlone, (std::vector<conversion::LeftAlone>{
                                    {firstOf(ho, "H1").acctno, "account type H1"}, {"555", "not found in the office"}}));
    const std::string separator(60, '-');
    EXPECT_EQ(test::readFile(result.report),
              "Listed accounts of " + ho.name + " not changed to SSP - Door Delivery\r\n" + separator +
                  "\r\nAccount No.           Reason\r\n" + separator + "\r\n" + firstOf(ho, "H1").acctno +
                  "            account type H1\r\n555                   not found in the office\r\n" + separator +
                  "\r\nTotal Number of accounts :2\r\n");
}

TEST(ConversionRefusals, PathsThatNameNoWorkbookAreRefusedBeforeAnythingIsRead)
{
    Installation installation;
    struct Refusal {
        std::string path;
        std::string message;
    };
    for (const auto& refusal : std::vector<Refusal>{{"   ", SspConversion::NoPathMessage},
                                                    {"/tmp/list.csv", SspConversion::NotExcelMessage},
                                                    {"/tmp/list.xls.csv", SspConversion::NotExcelMessage}}) {
        test::RecordingOperator person;
        installation.server->forgetLastStatement();
        auto result = SspConversion(*installation.server, person)
                          .run(installation.bank.offices[0].name, SspType::Window, refusal.path);
        EXPECT_EQ(result.outcome, Outcome::Refused) << refusal.path;
        EXPECT_EQ(person.messages, (std::vector<Message>{{"inform", refusal.message, "Data transfer"}})) << refusal.path;
        EXPECT_EQ(installation.server->lastStatement(), "") << refusal.path;
    }
}

// The extension is a workbook's in any case: the upper-case names a Windows desktop gives pass.
TEST(ConversionRefusals, AnExtensionInUpperCaseIsAWorkbook)
{
    test::RecordingOperator person;
    for (const char* path : {"/tmp/LIST.XLS", "/tmp/List.Xlsx"})
        EXPECT_TRUE(SspConversion::acceptPath(path, person)) << path;
    EXPECT_TRUE(person.messages.empty());
}

// A failure names its own cause: the office missing from the register, or the workbook and why it
// cannot be read. The connection is open by then, so the server details are never blamed.
TEST(ConversionFailures, AnOfficeMissingFromTheRegisterOrAnUnreadableWorkbookStopsWithItsCause)
{
    Installation installation;
    auto workbook = installation.home.file("list.xlsx");
    demo::AccountListWorkbook::write(workbook, demo::AccountListWorkbook::mixFor(installation.bank, 0));
    test::writeFile(installation.home.file("broken.xls"), "not a workbook");
    auto before = installation.accountTypes();

    struct Failure {
        std::string office;
        std::filesystem::path workbook;
        std::string description;
    };
    for (const auto& failure :
         std::vector<Failure>{{"Nowhere's S.O", workbook, "is not in the register of post offices"},
                              {installation.bank.offices[0].name, installation.home.file("broken.xls"), "broken.xls"}}) {
        test::RecordingOperator person;
        auto result = SspConversion(*installation.server, person).run(failure.office, SspType::Window,
                                                                     failure.workbook.string());
        EXPECT_EQ(result.outcome, Outcome::Failed);
        ASSERT_EQ(person.messages.size(), 1u);
        const auto& box = person.messages[0];
        EXPECT_EQ(box.kind, "alert");
        EXPECT_EQ(box.title, "KX - Utility");
        EXPECT_NE(box.text.find(failure.description), std::string::npos) << box.text;
        EXPECT_EQ(box.text.find("select "), std::string::npos) << box.text;
        EXPECT_EQ(box.text.find("Servername"), std::string::npos) << box.text;
    }
    EXPECT_EQ(installation.accountTypes(), before);
}

namespace {

// The real server, failing the second update it is given, as a server may fail mid-way.
class SecondUpdateFails : public sql::Connection {
public:
    explicit SecondUpdateFails(sql::Connection& inner) : inner_(inner) {}
    void beginTransaction() override { inner_.beginTransaction(); }
    void commit() override { inner_.commit(); }
    void rollback() override { inner_.rollback(); }

protected:
    long long doExecute(std::string_view statement) override
    {
        if (statement.starts_with("update") && ++updates_ == 2)
            throw std::runtime_error("The server went away. ");
        return inner_.execute(statement);
    }
    std::unique_ptr<sql::ResultSet> doQuery(std::string_view statement) override { return inner_.query(statement); }

private:
    sql::Connection& inner_;
    int updates_ = 0;
};

}  // namespace

TEST(ConversionFailures, AnUpdateFailingHalfwayChangesNoAccount)
{
    Installation installation;
    const auto& ho = installation.bank.offices[0];
    List list{{firstOf(ho, "NS").acctno}};
    auto more = unknownAccounts(1000);
    list.insert(list.end(), more.begin(), more.end());
    list.push_back({installation.bank.offices[0].accounts.back().acctno});
    auto workbook = installation.home.file("list.xlsx");
    demo::AccountListWorkbook::write(workbook, list);
    auto before = installation.accountTypes();

    test::RecordingOperator person;
    SecondUpdateFails failing(*installation.server);
    auto result = SspConversion(failing, person).run(ho.name, SspType::Window, workbook.string());
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_EQ(person.messages.back().kind, "alert");
    EXPECT_EQ(installation.accountTypes(), before);
}

TEST(AccountLists, EveryValueQuotedAndAtMostTheChunkSizeAList)
{
    EXPECT_EQ(conversion::accountLists({"1", "O'Neil", "3", "4", "5"}, 2),
              (std::vector<std::string>{"('1','O''Neil')", "('3','4')", "('5')"}));
    EXPECT_TRUE(conversion::accountLists({}).empty());
}

TEST(ConversionFailures, ARunHoldingTheRunLockElsewhereRefusesTheConversionAtOnce)
{
    Installation installation;
    const auto& ho = installation.bank.offices[0];
    auto workbook = installation.home.file("list.xlsx");
    demo::AccountListWorkbook::write(workbook, demo::AccountListWorkbook::mixFor(installation.bank, 0));
    auto before = installation.accountTypes();
    auto other = sql::EmbeddedServer::open(installation.home.file("embedded-server.db"));
    store::RunLock held(*other, "the master file generation");

    test::RecordingOperator person;
    auto result = SspConversion(*installation.server, person).run(ho.name, SspType::Window, workbook.string());
    EXPECT_EQ(result.outcome, Outcome::Busy);
    ASSERT_EQ(person.messages.size(), 1u);
    EXPECT_EQ(person.messages[0].title, "Info Done");
    EXPECT_NE(person.messages[0].text.find("the master file generation"), std::string::npos) << person.messages[0].text;
    EXPECT_EQ(installation.accountTypes(), before);
}
