#include "app/StartupSequence.h"

#include "Installation.h"
#include "app/ServerDetails.h"
#include "store/RunLock.h"
#include "store/WorkingTables.h"
#include "support/RecordingOperator.h"

#include <gtest/gtest.h>

#include <fstream>

#include <functional>

using namespace pensora;
using Outcome = app::StartupSequence::Outcome;
using Message = test::RecordingOperator::Message;

namespace {

const std::string OfficeQuery = "select a.pocategory,a.poname,b.pincode from post.dcl.default_po_name a, "
                                "post.dcl.poinfo b where a.pocode = b.pocode ";

struct StartupRun {
    test::RecordingOperator person;
    app::Session session;
    int serverDetailsShown = 0;
    app::StartupSequence::Result result;

    explicit StartupRun(test::Installation& installation) : session(installation.keyring)
    {
        app::StartupSequence sequence(session, person, [this] { ++serverDetailsShown; });
        result = sequence.run();
    }
};

// Save of the server-details window, as an operator who typed the installation's entries.
void saveServerDetails(test::Installation& installation)
{
    test::RecordingOperator person;
    app::Session session(installation.keyring);
    app::ServerDetails details(session, person);
    ASSERT_EQ(details.save("EMBEDDED", test::Installation::Password), app::ServerDetails::SaveResult::Saved);
}

struct Scenario {
    const char* name;
    std::function<demo::SavingsBank()> bank;
    bool withSettings;
    bool withList;
    std::function<void(test::Installation&)> prepare;
    Outcome outcome;
    std::function<std::vector<Message>(test::Installation&)> messages;
    int serverDetailsShown;
    std::function<void(test::Installation&, StartupRun&)> check;
};

auto none = [](test::Installation&) {};
auto noMessages = [](test::Installation&) { return std::vector<Message>{}; };

std::vector<std::vector<std::string>> officeCodeRows(const demo::SavingsBank& bank)
{
    std::vector<std::vector<std::string>> rows;
    for (const auto& office : bank.offices)
        if (office.listed)
            rows.push_back({bank.headOfficeName(), office.name, office.pincode, office.vaqcode,
                            office.listedFundaraCode, "0"});
    return rows;
}

const std::vector<Scenario>& scenarios()
{
    static const std::vector<Scenario> table = {
        {"empty serinfo: handed over at once, no connection tried", [] { return demo::scenario::small(); }, false,
         true, none, Outcome::HandOver, noMessages, 0,
         [](test::Installation& installation, StartupRun& run) {
             EXPECT_FALSE(run.session.connected());
             EXPECT_FALSE(installation.hasTable("State_master"));
         }},
        {"no nregavaq database: handed over without a message", [] { return demo::scenario::small(); }, true, true,
         [](test::Installation& installation) { installation.run("DROP DATABASE nregavaq"); }, Outcome::HandOver,
         noMessages, 0,
         [](test::Installation& installation, StartupRun&) { EXPECT_FALSE(installation.hasTable("State_master")); }},
        {"head office, first run: tables made, list loaded, store migrated",
         [] { return demo::scenario::withUnlistedOffice(demo::scenario::small()); }, true, true, none, Outcome::ShowMainWindow,
         noMessages, 0,
         [](test::Installation& installation, StartupRun& run) {
             for (const char* name : {"State_master", "State_temp", "kivo_data", "POs", "QOR_TEMP"})
                 EXPECT_TRUE(installation.hasTable(name)) << name;
             EXPECT_EQ(installation.rows("select * from post.dbo.kivo_data order by Pincode"),
                       [&] {
                           auto expected = officeCodeRows(installation.bank);
                           std::sort(expected.begin(), expected.end(),
                                     [](auto& a, auto& b) { return a[2] < b[2]; });
                           return expected;
                       }());
             EXPECT_EQ(installation.columnType("State_temp", "Gender"), "varchar");
             auto settings = installation.settingsStore();
             EXPECT_EQ(settings.columnCount("serinfo"), 7u);
             EXPECT_TRUE(settings.hasTable("tempdatam"));
             const auto& ho = installation.bank.headOffice();
             EXPECT_EQ(run.session.values.officeCategory, "H");
             EXPECT_EQ(run.session.values.officeName, ho.name);
             EXPECT_EQ(run.session.values.officePincode, ho.pincode);
             EXPECT_EQ(run.session.values.serverName, "EMBEDDED");
             EXPECT_EQ(run.session.values.saPassword, test::Installation::Password);
             EXPECT_EQ(run.session.values.startupPassword, test::Installation::Password);
             EXPECT_FALSE(run.result.subOfficeMenu);
             EXPECT_TRUE(run.session.connected());
         }},
        {"head office without the office-code list: the program ends", [] { return demo::scenario::small(); }, true,
         false, none, Outcome::EndProgram,
         [](test::Installation& installation) {
             return std::vector<Message>{
                 {"inform",
                  "First download the Nreaga data from VAQ site in CSV format and paste it into " +
                      installation.folder.path().string() + " folder and re-run the tool",
                  "Pensora"}};
         },
         0, [](test::Installation& installation, StartupRun&) { EXPECT_EQ(installation.count("post.dbo.kivo_data"), 0u); }},
        {"head office with a filled kivo_data: the list is neither needed nor read",
         [] { return demo::scenario::small(); }, true, false,
         [](test::Installation& installation) {
             installation.run(store::WorkingTables::createKivoData());
             installation.run("insert into post.dbo.kivo_data values('HO','Office','160001','123456','1600011',1)");
             saveServerDetails(installation);
         },
         Outcome::ShowMainWindow, noMessages, 0,
         [](test::Installation& installation, StartupRun& run) {
             EXPECT_EQ(installation.count("post.dbo.kivo_data"), 1u);
             EXPECT_EQ(run.session.values.hoName, installation.bank.headOffice().name);
             EXPECT_EQ(installation.count("post.dbo.State_master"), 0u);
         }},
        {"sub office: no list needed, head-office items off",
         [] { return demo::scenario::asSubOfficeInstallation(demo::scenario::small()); }, true, false, none,
         Outcome::ShowMainWindow, noMessages, 0,
         [](test::Installation& installation, StartupRun& run) {
             EXPECT_TRUE(run.result.subOfficeMenu);
             EXPECT_EQ(run.session.values.officeName, installation.bank.offices[1].name);
             EXPECT_EQ(installation.count("post.dbo.kivo_data"), 0u);
         }},
        {"duplicate office names in POs: told, then handed over", [] { return demo::scenario::small(); }, true, true,
         [](test::Installation& installation) {
             saveServerDetails(installation);
             installation.run("insert into post.dbo.pos select PoCode,Poname,dbname,pocata,0,0,0,socode,hocode,HoName "
                              "from post.dbo.pos where pocata = 'H'");
         },
         Outcome::HandOver,
         [](test::Installation&) {
             return std::vector<Message>{
                 {"inform", "Duplicate Ponames exists. Kindly give the server details once again ", "Info Done"}};
         },
         0, {}},
        {"no row for the installation's own office: the program ends", [] { return demo::scenario::small(); }, true,
         true, [](test::Installation& installation) { installation.run("delete from post.dcl.default_po_name"); },
         Outcome::EndProgram,
         [](test::Installation&) {
             return std::vector<Message>{
                 {"inform", "Information related to Post office not avaialbel in Fundarapost hence exits...",
                  "Info Done"}};
         },
         0, {}},
        {"no server to connect to: one critical box, then the server details", [] { return demo::scenario::small(); },
         true, true,
         [](test::Installation& installation) {
             std::filesystem::remove(installation.folder.file("embedded-server.db"));
         },
         Outcome::ShowMainWindow, nullptr, 1,
         [](test::Installation&, StartupRun& run) {
             ASSERT_EQ(run.person.messages.size(), 1u);
             EXPECT_EQ(run.person.messages[0].kind, "alert");
             EXPECT_NE(run.person.messages[0].text.find("embedded-server.db"), std::string::npos);
             EXPECT_TRUE(run.result.failed);
         }},
        {"a damaged server file or settings store: one box naming the file and its fault, no server details",
         [] { return demo::scenario::small(); }, true, true,
         [](test::Installation& installation) {
             std::ofstream(installation.folder.file("embedded-server.db"), std::ios::trunc) << "not a database";
         },
         Outcome::ShowMainWindow, nullptr, 0,
         [](test::Installation& installation, StartupRun& run) {
             ASSERT_EQ(run.person.messages.size(), 1u);
             EXPECT_EQ(run.person.messages[0].text, "Cannot open the embedded server file " +
                                                        installation.folder.file("embedded-server.db").string() +
                                                        ": file is not a database");
             EXPECT_TRUE(run.result.failed);

             std::ofstream(installation.folder.file("Pcode.db"), std::ios::trunc) << "not a database";
             StartupRun again(installation);
             ASSERT_EQ(again.person.messages.size(), 1u);
             EXPECT_EQ(again.person.messages[0].text, "The settings store " +
                                                          installation.folder.file("Pcode.db").string() +
                                                          " cannot be read: file is not a database");
             EXPECT_EQ(again.serverDetailsShown, 0);
         }},
        {"a statement that fails: one critical box with the statement, and no suggestion of the server details",
         [] { return demo::scenario::small(); }, true, true,
         [](test::Installation& installation) { installation.run("drop table post.dcl.default_po_name"); },
         Outcome::ShowMainWindow, nullptr, 0,
         [](test::Installation& installation, StartupRun& run) {
             ASSERT_EQ(run.person.messages.size(), 1u);
             const auto& box = run.person.messages[0];
             EXPECT_EQ(box.kind, "alert");
             EXPECT_EQ(box.title, "KX - Utility");
             ASSERT_GT(box.text.size(), OfficeQuery.size());
             EXPECT_EQ(box.text.substr(box.text.size() - OfficeQuery.size()), OfficeQuery);
             EXPECT_TRUE(run.result.failed);
             EXPECT_FALSE(run.result.subOfficeMenu);
             EXPECT_TRUE(installation.hasTable("QOR_TEMP"));
         }},
        {"a list line of fewer than five fields: refused by its number, earlier rows kept",
         [] { return demo::scenario::small(); }, true, true,
         [](test::Installation& installation) {
             auto text = test::readFile(installation.folder.file("NregFundaraCodes.csv"));
             // After the heading and two offices.
             size_t at = 0;
             for (int line = 0; line < 9; ++line)
                 at = text.find('\n', at) + 1;
             text.insert(at, "\r\nONLY,THREE,FIELDS\r\n");
             test::writeFile(installation.folder.file("NregFundaraCodes.csv"), text);
         },
         Outcome::ShowMainWindow, nullptr, 0,
         [](test::Installation& installation, StartupRun& run) {
             ASSERT_EQ(run.person.messages.size(), 1u);
             const auto& box = run.person.messages[0];
             EXPECT_EQ(box.kind, "alert");
             EXPECT_EQ(box.title, "KX - Utility");
             EXPECT_EQ(box.text.rfind("Line 11 of NregFundaraCodes.csv holds 3 fields where five are needed", 0), 0u)
                 << box.text;
             EXPECT_NE(box.text.find("',0)"), std::string::npos) << "the last insert follows the description";
             EXPECT_EQ(installation.count("post.dbo.kivo_data"), 2u);
         }},
        {"a State_temp made by Save is widened at the next start", [] { return demo::scenario::small(); }, true, true,
         [](test::Installation& installation) {
             saveServerDetails(installation);
             ASSERT_EQ(installation.columnType("State_temp", "Gender"), "char");
             ASSERT_EQ(installation.columnType("State_master", "Gender"), "char");
             installation.run("insert into post.dbo.State_temp (District, Gender, MONTH_OF_ENR) values ('Kept', 'M', '0412')");
         },
         Outcome::ShowMainWindow, noMessages, 0,
         [](test::Installation& installation, StartupRun&) {
             EXPECT_EQ(installation.columnType("State_temp", "Gender"), "varchar");
             EXPECT_EQ(installation.columnType("State_temp", "MONTH_OF_ENR"), "varchar");
             EXPECT_EQ(installation.columnType("State_master", "Gender"), "varchar");
             EXPECT_EQ(installation.rows("select District, Gender, MONTH_OF_ENR from post.dbo.State_temp"),
                       (std::vector<std::vector<std::string>>{{"Kept", "M", "0412"}}));
         }},
    };
    return table;
}

}  // namespace

TEST(StartupSequence, Scenarios)
{
    for (const auto& scenario : scenarios()) {
        SCOPED_TRACE(scenario.name);
        test::Installation installation(scenario.bank(), scenario.withSettings, scenario.withList);
        scenario.prepare(installation);
        if (::testing::Test::HasFatalFailure())
            continue;
        StartupRun run(installation);
        EXPECT_EQ(run.result.outcome, scenario.outcome);
        if (scenario.messages) {
            EXPECT_EQ(run.person.messages, scenario.messages(installation));
        }
        EXPECT_EQ(run.serverDetailsShown, scenario.serverDetailsShown);
        if (scenario.check)
            scenario.check(installation, run);
    }
}

namespace {

// An operator during whose list load the settings record disappears, as when another program
// empties the store while the start-up runs.
class SettingsVanishDuringLoad : public test::RecordingOperator {
public:
    explicit SettingsVanishDuringLoad(std::filesystem::path store) : store_(std::move(store)) {}
    void progress(const std::string&, long long, long long) override
    {
        store::SettingsStore(store_).execute("delete from serinfo");
    }

private:
    std::filesystem::path store_;
};

}  // namespace

TEST(StartupSequence, ASettingsRecordGoneByTheEndIsToldAndTheServerDetailsShownBeforeGoingOn)
{
    test::Installation installation;
    SettingsVanishDuringLoad person(installation.folder.file("Pcode.db"));
    app::Session session(installation.keyring);
    int serverDetailsShown = 0;
    auto result = app::StartupSequence(session, person, [&] { ++serverDetailsShown; }).run();
    EXPECT_EQ(result.outcome, Outcome::ShowMainWindow);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(person.messages,
              (std::vector<Message>{{"inform", "SQL Information not found. Press any key to continue...", "Info Done"}}));
    EXPECT_EQ(serverDetailsShown, 1);
    EXPECT_EQ(session.values.serverName, "");
}

// No keyring answers: the password is asked for once and the start goes on; without an answer
// the program ends, and says why.
TEST(StartupSequence, WithoutAKeyringThePasswordIsAskedOnce)
{
    struct Case {
        const char* name;
        std::optional<std::string> typed;
        Outcome outcome;
        bool failed;
    };
    const Case cases[] = {
        {"the right password, with blanks around it", "  " + test::Installation::Password + " ",
         Outcome::ShowMainWindow, false},
        {"cancelled", std::nullopt, Outcome::EndProgram, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::Installation installation;
        installation.keyring.answering = false;
        test::RecordingOperator person;
        app::Session session(installation.keyring);
        std::vector<std::string> asked;
        int serverDetailsShown = 0;
        auto result = app::StartupSequence(
                          session, person, [&] { ++serverDetailsShown; },
                          [&](const std::string& server) {
                              asked.push_back(server);
                              return c.typed;
                          })
                          .run();
        EXPECT_EQ(asked, std::vector<std::string>{"EMBEDDED"});
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.failed, c.failed);
        EXPECT_EQ(serverDetailsShown, c.failed ? 1 : 0);
        if (c.outcome == Outcome::ShowMainWindow && !c.failed) {
            EXPECT_TRUE(person.messages.empty());
            EXPECT_EQ(session.values.saPassword, test::Installation::Password);
            // The windows opened later connect with the password given at the start, and the
            // server details show it.
            EXPECT_EQ(session.passwordFor("EMBEDDED"), test::Installation::Password);
            EXPECT_EQ(app::ServerDetails(session, person).load().password, test::Installation::Password);
        }
        if (c.outcome == Outcome::EndProgram) {
            EXPECT_EQ(person.messages, (std::vector<Message>{{"inform",
                                                              "No sa password was given for EMBEDDED: the program ends.",
                                                              "Pensora"}}));
        }
    }
}

// A start-up while a run holds the working tables (here between its fill of State_master and its
// read) must leave that run's records where they are, and say why it did not prepare the tables.
TEST(StartupSequence, AStartWhileAnotherRunHoldsTheTablesLeavesThemAlone)
{
    test::Installation installation;
    StartupRun before(installation);
    ASSERT_FALSE(before.result.failed);
    installation.run("insert into post.dbo.State_master (Ben_ACNO) values ('Paused run')");
    auto pausedRun = installation.server();
    std::optional<store::RunLock> held(std::in_place, *pausedRun, "the SSP master file generation");

    StartupRun during(installation);
    EXPECT_EQ(during.result.outcome, Outcome::ShowMainWindow);
    EXPECT_TRUE(during.result.tablesBusy);
    EXPECT_FALSE(during.result.failed);
    ASSERT_EQ(during.person.messages.size(), 1u);
    EXPECT_EQ(during.person.messages[0].title, "Info Done");
    EXPECT_EQ(during.person.messages[0].text.rfind("Another workstation is running the SSP master file generation", 0),
              0u)
        << during.person.messages[0].text;
    EXPECT_EQ(installation.rows("select Ben_ACNO from post.dbo.State_master"),
              (std::vector<std::vector<std::string>>{{"Paused run"}}));
    EXPECT_EQ(during.session.values.officeName, installation.bank.headOffice().name);

    // Once the run has ended, the next start prepares the tables again and holds no lock after.
    held.reset();
    StartupRun after(installation);
    EXPECT_FALSE(after.result.tablesBusy);
    EXPECT_TRUE(after.person.messages.empty());
    EXPECT_EQ(installation.count("post.dbo.State_master"), 0u);
    store::RunLock free(*pausedRun, "the next run");
}
