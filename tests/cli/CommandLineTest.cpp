// pensora-cli as Unix tools behave: --help and --version, usage errors with exit code 2 from the
// declared options, and a progress line only where a person watches a terminal.
#include "TerminalRun.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace pensora;

namespace {

class CommandLine : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path home = dir.file("home");

    test::CliRun run(const std::vector<std::string>& words, const std::string& environment = {})
    {
        return test::runCli(dir, words, environment);
    }
    static bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    // The command names the program's help lists under "Subcommands:".
    static std::vector<std::string> commandsOf(const std::string& help)
    {
        std::vector<std::string> names;
        std::istringstream lines(help.substr(help.find("Subcommands:")));
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line))
            if (line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ')
                names.push_back(line.substr(2, line.find(' ', 2) - 2));
        return names;
    }
};

}  // namespace

TEST_F(CommandLine, TheProgramAndEveryCommandAnswerHelpAndTheProgramItsVersion)
{
    auto version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "pensora-cli " PENSORA_TEST_VERSION "\n");

    auto help = run({"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err;
    EXPECT_TRUE(holds(help.out, "Exit status: 0 done, 1 failed, 2 refused by a check or the input, 3 busy"))
        << help.out;
    auto commands = commandsOf(help.out);
    for (const char* expected : {"demo-data", "generate", "import-codes", "report", "sql", "startup"})
        EXPECT_NE(std::find(commands.begin(), commands.end(), expected), commands.end()) << expected;
    for (const auto& command : commands) {
        auto own = run({command, "--help"});
        EXPECT_EQ(own.exitCode, 0) << command;
        EXPECT_TRUE(holds(own.out, "Usage: pensora-cli " + command)) << own.out;
        EXPECT_TRUE(holds(own.out, "--home")) << command;
        EXPECT_TRUE(own.err.empty()) << own.err;
    }
    auto nested = run({"report", "account-type", "--help"});
    EXPECT_EQ(nested.exitCode, 0);
    EXPECT_TRUE(holds(nested.out, "--type")) << nested.out;

    auto bare = run({});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_TRUE(holds(bare.err, "Subcommands:")) << bare.err;
}

TEST_F(CommandLine, AMissingOrWrongOptionIsAUsageErrorBeforeAnythingRuns)
{
    struct Case {
        std::vector<std::string> words;
        std::string says;
    };
    const Case cases[] = {
        {{"nosuch"}, "unknown command 'nosuch'"},
        {{"server-details"}, "--server is required"},
        {{"report"}, "A subcommand is required"},
        {{"report", "account-type", "--type", "XX"}, "XX not in {NS,H1,H2}"},
        {{"report", "duplicates", "--by", "phone"}, "phone not in {account,jobcard,name}"},
        {{"match-so"}, "Exactly 1 option from [--code,--all] is required"},
        {{"match-so", "--all", "--code", "123"}, "Exactly 1 option from [--code,--all] is required"},
        {{"demo-data", "--home", "unused", "--offices", "0"}, "--offices: Value 0 not in range"},
        {{"demo-data", "--home", "unused", "--seed", "many"}, "--seed"},
        {{"sheet", "no-such-workbook.xlsx"}, "File does not exist"},
        {{"load-beneficiaries", "no-such-workbook.xlsx", "--kind", "MC"}, "File does not exist"},
        {{"sql", "--server", "EMBEDDED", "--configured", "select 1"}, "excludes"},
        {{"sql", "--csv"}, "STATEMENT is required"},
        {{"import-codes", "--yess"}, "--yess"},
        {{"generate", "--kind", "MC"}, "--workbook is required"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& word : c.words)
            line += word + " ";
        auto refused = run(c.words);
        EXPECT_EQ(refused.exitCode, 2) << line << refused.err;
        EXPECT_TRUE(holds(refused.err, c.says)) << line << "\n" << refused.err;
        EXPECT_TRUE(refused.out.empty()) << line << refused.out;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("unused")));
}

// Building demo data and loading a workbook: a line rewritten in place on a terminal, nothing on
// standard error when it is a pipe or a file.
TEST_F(CommandLine, LongWorkShowsProgressOnATerminalOnly)
{
    const std::vector<std::string> demo{"demo-data", "--home", home.string(), "--offices", "3", "--accounts", "60"};
    auto piped = run(demo);
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_TRUE(piped.err.empty()) << piped.err;

    auto watched = test::runCliOnTerminal(dir, {"demo-data", "--home", home.string(), "--offices", "3", "--accounts",
                                                "60", "--replace"},
                                          "");
    ASSERT_EQ(watched.exitCode, 0) << watched.out;
    EXPECT_TRUE(holds(watched.out, "\r\x1b[KBuilding the savings-bank server, offices built: 3 of 3 (100%)\r\n")) << watched.out;

    const std::string password = "PENSORA_SA_PASSWORD=demo";
    ASSERT_EQ(run({"server-details", "--home", home.string(), "--server", "EMBEDDED", "--save", "--yes"}, password)
                  .exitCode,
              0);
    ASSERT_EQ(run({"startup", "--home", home.string()}, password).exitCode, 0);
    const std::vector<std::string> load{"load-beneficiaries", "--home", home.string(), "--kind", "MC",
                                        (home / "SSP_Beneficiaries_MC.xlsx").string(), "--empty-first"};
    auto quiet = run(load, password);
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_TRUE(quiet.err.empty()) << quiet.err;
    auto shown = test::runCliOnTerminal(dir, load, "", password);
    ASSERT_EQ(shown.exitCode, 0) << shown.out;
    EXPECT_TRUE(holds(shown.out, "\r\x1b[KLoading the beneficiary workbook into State_temp: ")) << shown.out;
    EXPECT_FALSE(holds(shown.out, "0\r\n\r\x1b[K")) << "a step ends its line only before other output:\n" << shown.out;
    EXPECT_TRUE(holds(shown.out, "(100%)\r\nState_temp received ")) << shown.out;
}
