// pensora-cli demo-data and sql, run as a person runs them: the built program in a shell.
#include "store/SettingsStore.h"
#include "TerminalRun.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace pensora;

namespace {

class DemoCommands : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path home = dir.file("home");

    test::CliRun run(const std::vector<std::string>& words, const std::string& environment = {})
    {
        return test::runCli(dir, words, environment);
    }

    void makeDemo()
    {
        auto made = run({"demo-data", "--home", home.string(), "--offices", "3", "--accounts", "150", "--seed", "9"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
};

}  // namespace

TEST_F(DemoCommands, DemoDataMakesTheFolderAndKeepsAnExistingServerUnlessToldToReplaceIt)
{
    makeDemo();
    for (const char* name : {"embedded-server.db", "NregFundaraCodes.csv", "SSP_Beneficiaries_MC.xlsx"})
        EXPECT_TRUE(std::filesystem::exists(home / name)) << name;

    auto again = run({"demo-data", "--home", home.string()});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_NE(again.err.find("already holds a savings-bank server"), std::string::npos) << again.err;

    auto replaced = run({"demo-data", "--home", home.string(), "--offices", "2", "--accounts", "20", "--replace"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    auto count = run({"sql", "--home", home.string(), "--csv", "select count(*) as offices from post.dcl.poinfo"});
    EXPECT_EQ(count.out, "offices\r\n2\r\n");

    auto wrong = run({"demo-data", "--home", home.string(), "--offices", "none"});
    EXPECT_EQ(wrong.exitCode, 2);
}

TEST_F(DemoCommands, SqlPrintsRowsAsATableOrCsvAndReportsActionStatements)
{
    makeDemo();
    auto table = run({"sql", "--home", home.string(), "select pocode, pocategory from post.dcl.poinfo where pocategory = 'H'",
                      "update post.dcl.poinfo set pincode = pincode where pocategory <> 'H'"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    // pocode is 8 characters wide, pocategory 10.
    EXPECT_NE(table.out.find("pocode   pocategory\n-------- ----------\n"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find(" H\n\n(1 row affected)\n"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("(2 rows affected)\n"), std::string::npos) << table.out;

    auto csv = run({"sql", "--home", home.string(), "--csv",
                    "select 'a,b' as name, 'say \"hi\"' as quote, NULL as missing, 42 as answer"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out, "name,quote,missing,answer\r\n\"a,b\",\"say \"\"hi\"\"\",,42\r\n");
}

TEST_F(DemoCommands, SqlStopsAtARefusedStatementWithTheServersMessage)
{
    makeDemo();
    auto failed = run({"sql", "--home", home.string(), "select count(*) as n from post.dcl.poinfo",
                       "select * from post.dcl.nosuchtable", "select 1 as never"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("Invalid object name 'post.dcl.nosuchtable'."), std::string::npos) << failed.err;
    EXPECT_NE(failed.out.find("3"), std::string::npos);
    EXPECT_EQ(failed.out.find("never"), std::string::npos);
}

TEST_F(DemoCommands, TheTraceHoldsTheStatementsAsSent)
{
    makeDemo();
    auto trace = dir.file("trace.txt");
    const std::string first = "select  poname from post.dcl.poinfo where poname like 'D''%'";
    const std::string second = "SELECT count(*) FROM [post].[dcl].[indexreg]";
    auto ran = run({"sql", "--home", home.string(), first, second}, "PENSORA_SQL_TRACE=" + test::shellQuoted(trace.string()));
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(test::readFile(trace), first + "\n" + second + "\n");
}

TEST_F(DemoCommands, ANamedServerThatCannotBeReachedFailsWithoutShowingThePassword)
{
    auto failed = run({"sql", "--home", home.string(), "--server", "NOSUCHHOST.invalid", "select 1"},
                      "PENSORA_SA_PASSWORD='Xy;zzy7Pw'");
    EXPECT_NE(failed.exitCode, 0);
    EXPECT_FALSE(failed.err.empty());
    EXPECT_EQ(failed.err.find("zzy7Pw"), std::string::npos) << failed.err;
    EXPECT_EQ(failed.out.find("zzy7Pw"), std::string::npos);

    auto unasked = run({"sql", "--home", home.string(), "--server", "NOSUCHHOST.invalid", "select 1"}, "env -u PENSORA_SA_PASSWORD");
    EXPECT_NE(unasked.exitCode, 0);
    EXPECT_NE(unasked.err.find("PENSORA_SA_PASSWORD"), std::string::npos) << unasked.err;
}

TEST_F(DemoCommands, SqlReachesTheServerOfTheSettingsStoreWhenAskedTo)
{
    makeDemo();
    auto unconfigured = run({"sql", "--home", home.string(), "--configured", "select 1 as one"}, "PENSORA_SA_PASSWORD=x");
    EXPECT_NE(unconfigured.exitCode, 0);
    EXPECT_NE(unconfigured.err.find("No savings-bank server is configured"), std::string::npos) << unconfigured.err;

    store::SettingsStore(home / store::SettingsStore::FileName).saveServerName("EMBEDDED");
    auto configured = run({"sql", "--home", home.string(), "--configured", "--csv", "select count(*) as offices from post.dcl.poinfo"},
                          "PENSORA_SA_PASSWORD=x");
    EXPECT_EQ(configured.exitCode, 0) << configured.err;
    EXPECT_EQ(configured.out, "offices\r\n3\r\n");
}

// Without a keyring the start takes the password from PENSORA_SA_PASSWORD; with neither it nor a
// terminal to ask on, it ends and says how to give the password.
TEST_F(DemoCommands, StartupWithoutAKeyringTakesThePasswordFromTheEnvironment)
{
    makeDemo();
    const std::string noKeyring = "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent ";
    auto saved = run({"server-details", "--home", home.string(), "--server", "EMBEDDED", "--save", "--yes"},
                     noKeyring + "PENSORA_SA_PASSWORD=demo");
    ASSERT_EQ(saved.exitCode, 0) << saved.err;

    auto started = run({"startup", "--home", home.string()}, noKeyring + "PENSORA_SA_PASSWORD=demo");
    EXPECT_EQ(started.exitCode, 0) << started.err;
    EXPECT_NE(started.out.find("Start-up complete"), std::string::npos) << started.out;

    auto unasked = run({"startup", "--home", home.string()}, "env -u PENSORA_SA_PASSWORD " + noKeyring);
    EXPECT_EQ(unasked.exitCode, 2) << unasked.err;
    EXPECT_NE(unasked.err.find("PENSORA_SA_PASSWORD"), std::string::npos) << unasked.err;

    // On a terminal the password is asked for, once.
    auto asked = test::runCliOnTerminal(dir, {"startup", "--home", home.string()}, "demo\n",
                                        "env -u PENSORA_SA_PASSWORD " + noKeyring);
    EXPECT_EQ(asked.exitCode, 0) << asked.out;
    EXPECT_NE(asked.out.find("SA password for EMBEDDED: "), std::string::npos) << asked.out;
    EXPECT_NE(asked.out.find("Start-up complete"), std::string::npos) << asked.out;
}
