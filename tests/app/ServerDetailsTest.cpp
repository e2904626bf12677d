#include "app/ServerDetails.h"

#include "Installation.h"
#include "store/RunLock.h"
#include "store/WorkingTables.h"
#include "support/RecordingOperator.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pensora;
using Message = test::RecordingOperator::Message;
using Connect = app::ServerDetails::ConnectResult;
using Save = app::ServerDetails::SaveResult;
using Exit = app::ServerDetails::ExitResult;

namespace {

struct Window {
    test::RecordingOperator person;
    app::Session session;
    app::ServerDetails details{session, person};
    explicit Window(store::Keyring& keyring) : session(keyring) {}
};

std::vector<std::vector<std::string>> expectedRegister(const demo::SavingsBank& bank)
{
    const auto& own = bank.installation();
    std::vector<std::vector<std::string>> rows;
    // The register names the installation's own office as the HO, whatever its category.
    rows.push_back({own.code, own.name, "post", std::string(1, own.category), "0", "1", "0", own.pincode, own.pincode,
                    own.name});
    for (const auto& office : bank.offices)
        if (!office.headOffice())
            rows.push_back({office.code, office.name, office.dbname, std::string(1, office.category), "0",
                            office.databaseMissing ? "0" : "1", "0", office.pincode, own.pincode, own.name});
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<std::vector<std::string>> registerRows(const test::Installation& installation)
{
    auto rows = installation.rows("select * from post.dbo.POs");
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

TEST(ServerDetails, EmptyBoxesAreRefusedWithTheirOwnMessages)
{
    test::TempDir folder;
    app::ProgramFolder::set(folder.path());
    test::MemoryKeyring keyring;
    Window window(keyring);
    EXPECT_EQ(window.details.connect("  ", "x"), Connect::MissingServerName);
    EXPECT_EQ(window.details.connect("EMBEDDED", " "), Connect::MissingPassword);
    EXPECT_EQ(window.details.save("", "x"), Save::MissingServerName);
    EXPECT_EQ(window.details.save("EMBEDDED", ""), Save::MissingPassword);
    EXPECT_EQ(window.person.messages, (std::vector<Message>{{"inform", "Enter Corvane server name", "KX - Utility"},
                                                            {"inform", "Enter Corvane SA password", "KX - Utility"},
                                                            {"inform", "Enter server name", "KX - Utility"},
                                                            {"inform", "Enter SA password", "KX - Utility"}}));
    EXPECT_FALSE(window.session.connected());
}

TEST(ServerDetails, ConnectProvesTheServerAndSetsTheSharedValues)
{
    test::Installation installation;
    Window window(installation.keyring);
    EXPECT_EQ(window.details.connect(" EMBEDDED ", " pass word "), Connect::Connected);
    EXPECT_TRUE(window.person.messages.empty());
    EXPECT_EQ(window.session.values.serverName, "EMBEDDED");
    EXPECT_EQ(window.session.values.saPassword, "pass word");
}

TEST(ServerDetails, ConnectToAServerWithoutTheSavingsBankAsksForCorrectEntries)
{
    test::TempDir folder;
    app::ProgramFolder::set(folder.path());
    test::MemoryKeyring keyring;
    Window window(keyring);
    EXPECT_EQ(window.details.connect("EMBEDDED", "x"), Connect::Failed);
    ASSERT_EQ(window.person.messages.size(), 1u);
    const auto& box = window.person.messages[0];
    EXPECT_EQ(box.kind, "alert");
    EXPECT_EQ(box.title, "KX - Utility");
    const std::string tail = "Enter correct Servername and Password";
    ASSERT_GT(box.text.size(), tail.size());
    EXPECT_EQ(box.text.substr(box.text.size() - tail.size()), tail);
}

TEST(ServerDetails, SaveAtAHeadOfficePreparesTheServerAndKeepsThePasswordOutOfEveryFile)
{
    test::Installation installation(demo::scenario::withMissingSoDatabase(demo::scenario::small()), false);
    Window window(installation.keyring);
    ASSERT_EQ(window.details.connect("EMBEDDED", test::Installation::Password), Connect::Connected);
    EXPECT_EQ(window.details.save("EMBEDDED", test::Installation::Password), Save::Saved);
    EXPECT_EQ(window.person.messages,
              (std::vector<Message>{{"inform", "Information Saved / Modified Sucessfully", "Info Done"}}));

    for (const char* table : {"State_master", "State_temp", "kivo_data", "POs"})
        EXPECT_TRUE(installation.hasTable(table)) << table;
    EXPECT_FALSE(installation.hasTable("QOR_TEMP"));
    EXPECT_EQ(installation.columnType("State_master", "Gender"), "char");
    EXPECT_EQ(registerRows(installation), expectedRegister(installation.bank));
    EXPECT_EQ(installation.count("post.dbo.kivo_data"), installation.bank.offices.size());

    auto settings = installation.settingsStore();
    ASSERT_TRUE(settings.settings());
    EXPECT_EQ(settings.settings()->fields, (std::vector<std::string>{"EMBEDDED", "sa", "", "", ""}));
    EXPECT_EQ(installation.keyring.passwords.at("EMBEDDED"), test::Installation::Password);
    EXPECT_EQ(window.session.values.officeCategory, "H");

    for (const auto& entry : std::filesystem::recursive_directory_iterator(installation.folder.path())) {
        if (!entry.is_regular_file())
            continue;
        EXPECT_EQ(test::readFile(entry.path()).find(test::Installation::Password), std::string::npos)
            << entry.path();
        EXPECT_EQ(test::readFile(entry.path()).find("Secret{7}"), std::string::npos) << entry.path();
    }
}

TEST(ServerDetails, SaveAtASubOfficeRebuildsTheRegisterAndLeavesTheListAlone)
{
    test::Installation installation(demo::scenario::asSubOfficeInstallation(demo::scenario::small()), false, false);
    Window window(installation.keyring);
    EXPECT_EQ(window.details.save("  EMBEDDED ", " pw  "), Save::Saved);
    EXPECT_EQ(registerRows(installation), expectedRegister(installation.bank));
    EXPECT_EQ(installation.count("post.dbo.kivo_data"), 0u);
    // Blanks around the entries are never kept.
    EXPECT_EQ(installation.settingsStore().settings()->field(0), "EMBEDDED");
    EXPECT_EQ(installation.keyring.passwords, (std::map<std::string, std::string>{{"EMBEDDED", "pw"}}));
}

TEST(ServerDetails, SaveAtAHeadOfficeKeepsAListAlreadyLoaded)
{
    test::Installation installation(demo::scenario::small(), false);
    installation.run(store::WorkingTables::createKivoData());
    installation.run("insert into post.dbo.kivo_data values('HO','Office','160001','123456','1600011',1)");
    Window window(installation.keyring);
    EXPECT_EQ(window.details.save("EMBEDDED", "pw"), Save::Saved);
    EXPECT_EQ(installation.rows("select OfficeName, Arrow from post.dbo.kivo_data"),
              (std::vector<std::vector<std::string>>{{"Office", "1"}}));
}

TEST(ServerDetails, SaveEndsTheProgramWhereItCannotWork)
{
    {
        SCOPED_TRACE("no office row: not a head office installation");
        test::Installation installation(demo::scenario::small(), false);
        installation.run("delete from post.dcl.default_po_name");
        Window window(installation.keyring);
        EXPECT_EQ(window.details.save("EMBEDDED", "pw"), Save::EndProgram);
        EXPECT_EQ(window.person.messages,
                  (std::vector<Message>{{"inform", "This tool will work only in HO , hence exits", "Info Done"}}));
        EXPECT_EQ(installation.count("post.dbo.POs"), 0u);
        EXPECT_FALSE(installation.settingsStore().settings());
    }
    {
        SCOPED_TRACE("head office without the office-code list");
        test::Installation installation(demo::scenario::small(), false, false);
        Window window(installation.keyring);
        EXPECT_EQ(window.details.save("EMBEDDED", "pw"), Save::EndProgram);
        EXPECT_EQ(window.person.messages,
                  (std::vector<Message>{{"inform",
                                         "First download the Nreaga data from VAQ site in CSV format and paste it into " +
                                             installation.folder.path().string() + " folder and re-run the tool",
                                         "Pensora"}}));
        EXPECT_FALSE(installation.settingsStore().settings());
    }
}

// A Save that fails ends the program; only a connection that could not be opened is blamed on
// the name and password, a refused statement shows its own words.
TEST(ServerDetails, AFailingSaveShowsTheStatementAndEndsTheProgram)
{
    const std::string advice = "Enter correct Servername and Password";
    const std::string wrongDetails = "Server Name or Password is incorrect.Press any key to Continue...";
    struct Case {
        const char* name;
        const char* damage;
        std::string statement;
        bool connectionFailed;
    } cases[] = {
        {"a statement refused", "drop table post.dcl.poinfo",
         "select a.pocategory,a.poname,b.pincode from post.dcl.default_po_name a, "
         "post.dcl.poinfo b where a.pocode = b.pocode ",
         false},
        {"no server to connect to", nullptr, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::Installation installation(demo::scenario::small(), false);
        if (c.damage)
            installation.run(c.damage);
        else
            std::filesystem::remove(installation.folder.file("embedded-server.db"));
        Window window(installation.keyring);
        EXPECT_EQ(window.details.save("EMBEDDED", "pw"), Save::EndProgram);
        ASSERT_EQ(window.person.messages.size(), c.connectionFailed ? 2u : 1u);
        const auto& critical = window.person.messages[0];
        EXPECT_EQ(critical.kind, "alert");
        EXPECT_EQ(critical.title, "KX - Utility");
        EXPECT_EQ(critical.text.rfind(c.statement, 0), 0u) << critical.text;
        EXPECT_EQ(critical.text.ends_with(advice), c.connectionFailed) << critical.text;
        if (c.connectionFailed) {
            const auto& info = window.person.messages[1];
            EXPECT_EQ(info.kind, "inform");
            EXPECT_EQ(info.title, "Info Done");
            std::string description = critical.text.substr(0, critical.text.size() - advice.size());
            EXPECT_FALSE(description.empty());
            EXPECT_EQ(info.text, description + wrongDetails);
        }
        EXPECT_FALSE(installation.settingsStore().settings());
    }
}

TEST(ServerDetails, ARegisterRebuildThatFailsHalfwayLeavesTheRegisterAsItWas)
{
    test::Installation installation(demo::scenario::small(), false);
    {
        Window first(installation.keyring);
        ASSERT_EQ(first.details.save("EMBEDDED", "pw"), Save::Saved);
    }
    installation.run("update post.dbo.pos set allow = 1");
    auto before = registerRows(installation);
    // The HO's row goes in; the SOs' insert then fails.
    installation.run("drop table post.dcl.sodb_name");
    Window window(installation.keyring);
    EXPECT_EQ(window.details.save("EMBEDDED", "pw"), Save::EndProgram);
    ASSERT_EQ(window.person.messages.size(), 1u);
    EXPECT_EQ(window.person.messages[0].text.find("insert into post.dbo.pos select a.pocode,a.poname,b.dbname"), 0u)
        << window.person.messages[0].text;
    EXPECT_EQ(registerRows(installation), before);
}

TEST(ServerDetails, SaveWhileAnotherRunHoldsTheWorkingTablesIsRefusedAndChangesNothing)
{
    test::Installation installation(demo::scenario::small(), false);
    auto other = installation.server();
    store::RunLock import(*other, "the office-code import");
    Window window(installation.keyring);
    EXPECT_EQ(window.details.save("EMBEDDED", "pw"), Save::Refused);
    ASSERT_EQ(window.person.messages.size(), 1u);
    EXPECT_EQ(window.person.messages[0].text.rfind("Another workstation is running the office-code import", 0), 0u);
    EXPECT_FALSE(installation.settingsStore().settings());
    EXPECT_FALSE(installation.hasTable("POs"));
}

TEST(ServerDetails, WithoutAKeyringSaveStillWorksAndSaysThePasswordWasNotKept)
{
    test::Installation installation(demo::scenario::small(), false);
    installation.keyring.answering = false;
    Window window(installation.keyring);
    EXPECT_EQ(window.details.save("EMBEDDED", "pw"), Save::Saved);
    ASSERT_EQ(window.person.messages.size(), 2u);
    EXPECT_EQ(window.person.messages[0].text, "Information Saved / Modified Sucessfully");
    EXPECT_EQ(window.person.messages[1].text,
              "No desktop keyring answered, so the password was not kept: it will be asked for at the next start.");
    EXPECT_TRUE(installation.settingsStore().settings());
}

TEST(ServerDetails, ExitReloadsTheListOnlyAtAHeadOfficeAndAsksOverAnExistingMapping)
{
    struct Case {
        const char* name;
        bool subOffice;
        bool mapped;
        bool answer;
        bool listPresent;
        Exit result;
        std::vector<Message> messages;
        bool reloaded;
    };
    const Message question{"confirm",
                           "Already Mapping of FundaraPost Code and VAQ Code exists . Do you want to overwrite ?",
                           "Update Trelvo DATA"};
    for (const Case& c : std::vector<Case>{
             {"sub office", true, false, true, true, Exit::Closed, {}, false},
             {"head office, no mapping yet", false, false, true, true, Exit::OpenHoCodeMatching, {}, true},
             {"head office, mapping kept", false, true, false, true, Exit::Closed, {question}, false},
             {"head office, mapping overwritten", false, true, true, true, Exit::OpenHoCodeMatching, {question}, true},
         }) {
        SCOPED_TRACE(c.name);
        auto bank = demo::scenario::small();
        test::Installation installation(c.subOffice ? demo::scenario::asSubOfficeInstallation(bank) : bank);
        installation.run(store::WorkingTables::createKivoData());
        installation.run("insert into post.dbo.kivo_data values('HO','Matched','160001','123456','1600011',1)");
        if (c.mapped)
            installation.settingsStore().execute("insert into hoinfo values ('16', '123456', 'HO', '160001')");
        Window window(installation.keyring);
        window.person.answer(c.answer);
        EXPECT_EQ(window.details.exit(), c.result);
        EXPECT_EQ(window.person.messages, c.messages);
        if (c.reloaded)
            EXPECT_EQ(installation.count("post.dbo.kivo_data where Arrow = 0"), installation.bank.offices.size());
        else
            EXPECT_EQ(installation.rows("select OfficeName from post.dbo.kivo_data"),
                      (std::vector<std::vector<std::string>>{{"Matched"}}));
    }
}

TEST(ServerDetails, ExitWithoutTheListKeepsTheLoadedOneAndSaysWhy)
{
    test::Installation installation(demo::scenario::small(), true, false);
    installation.run(store::WorkingTables::createKivoData());
    installation.run("insert into post.dbo.kivo_data values('HO','Matched','160001','123456','1600011',1)");
    Window window(installation.keyring);
    EXPECT_EQ(window.details.exit(), Exit::Closed);
    ASSERT_EQ(window.person.messages.size(), 1u);
    EXPECT_EQ(window.person.messages[0].title, "Pensora");
    EXPECT_EQ(installation.count("post.dbo.kivo_data"), 1u);
}

TEST(ServerDetails, ExitStaysOpenWhileTheInstallationsOfficeIsUnknown)
{
    test::Installation installation;
    installation.run("delete from post.dcl.default_po_name");
    Window window(installation.keyring);
    EXPECT_EQ(window.details.exit(), Exit::StayOpen);
    EXPECT_TRUE(window.person.messages.empty());
}
