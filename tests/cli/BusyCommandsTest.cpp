// Commands on a head office ready to generate, while something else goes on: another run holding
// the working tables, a reader that stops reading.
#include "ReadyHeadOffice.h"

#include "sql/EmbeddedServer.h"
#include "sql/SqlError.h"
#include "store/RunLock.h"

#include <gtest/gtest.h>

#include <optional>

#include <sys/wait.h>
#include <unistd.h>

using namespace pensora;
using test::ReadyHeadOffice;

TEST_F(ReadyHeadOffice, EachCommandRefusedAsBusyExitsThreeAndLeavesTheTablesAlone)
{
    auto holder = sql::EmbeddedServer::open(home / "embedded-server.db");
    holder->execute("insert into post.dbo.State_master (Ben_ACNO) values ('held')");
    std::optional<store::RunLock> held(std::in_place, *holder, "a paused generation");
    const auto before = rows("select Ben_ACNO from post.dbo.State_master");
    const auto registerBefore = rows("select poname from post.dbo.pos order by poname");
    const std::string office = rows("select poname from post.dcl.default_po_name").at(0);

    const std::vector<std::vector<std::string>> commands = {
        {"startup", "--yes"},
        {"generate", "--workbook", file("SSP_Beneficiaries_MC.xlsx"), "--kind", "MC", "--yes"},
        {"nodal", file("Nodal_Beneficiaries.xlsx"), "--yes"},
        {"finacle", file("Finacle_Accounts.xlsx"), "--yes"},
        {"import-codes", "--yes"},
        {"match-ho", "--yes"},
        {"convert", "--office", office, "--type", "H1", file("SSP_Conversion_List.xlsx"), "--yes"},
        {"load-beneficiaries", file("SSP_Beneficiaries_MC.xlsx"), "--kind", "MC", "--empty-first"},
        {"server-details", "--server", "EMBEDDED", "--save", "--yes"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        auto refused = run(command);
        EXPECT_EQ(refused.exitCode, 3) << refused.out << refused.err;
        EXPECT_TRUE(holds(refused.out + refused.err, "Another workstation is running a paused generation"))
            << refused.out << refused.err;
        EXPECT_EQ(rows("select Ben_ACNO from post.dbo.State_master"), before);
        EXPECT_EQ(rows("select poname from post.dbo.pos order by poname"), registerBefore);
    }
    // Sub offices' rows opened again for match-so to confirm, then closed as they were.
    holder->execute("update post.dbo.kivo_data set arrow = 0 where arrow = 1");
    auto matching = run({"match-so", "--all", "--yes"});
    EXPECT_EQ(matching.exitCode, 3) << matching.out << matching.err;
    EXPECT_TRUE(holds(matching.out, "Not confirmed ")) << matching.out;
    holder->execute("update post.dbo.kivo_data set arrow = 1 where arrow = 0");
    for (const char* report : {"jobdisc.txt", "accduplicate.txt", "jobcardduplicate.txt"})
        EXPECT_FALSE(std::filesystem::exists(home / report)) << report;

    held.reset();
    auto after = run({"generate", "--workbook", file("SSP_Beneficiaries_MC.xlsx"), "--kind", "MC", "--yes"});
    EXPECT_EQ(after.exitCode, 0) << after.err;
}

// A transaction of another workstation holds the embedded server's file past the five seconds a
// statement waits for it: a run that would change the tables ends as busy, says so in those words
// and changes nothing, while a report, which only reads, is written all the same.
TEST_F(ReadyHeadOffice, ARunThatCannotHaveTheServerInTimeExitsThreeSayingItIsBusy)
{
    auto holder = sql::EmbeddedServer::open(home / "embedded-server.db");
    std::optional<sql::Transaction> held(std::in_place, *holder);
    holder->execute("insert into post.dbo.State_master (Ben_ACNO) values ('held')");

    auto report = run({"report", "duplicates", "--by", "name"});
    EXPECT_EQ(report.exitCode, 0) << report.out << report.err;
    auto refused = run({"generate", "--workbook", file("SSP_Beneficiaries_MC.xlsx"), "--kind", "MC", "--yes"});
    EXPECT_EQ(refused.exitCode, 3) << refused.out << refused.err;
    EXPECT_TRUE(holds(refused.out + refused.err, sql::ServerBusy::Message)) << refused.out << refused.err;

    held.reset();  // rolled back
    EXPECT_TRUE(rows("select Ben_ACNO from post.dbo.State_master where Ben_ACNO = 'held'").empty());
    auto after = run({"generate", "--workbook", file("SSP_Beneficiaries_MC.xlsx"), "--kind", "MC", "--yes"});
    EXPECT_EQ(after.exitCode, 0) << after.err;
}

// `generate | head -1`: the reader has gone before the first line (here it never reads), and
// the run still writes every part and both reports and ends as it would have.
TEST_F(ReadyHeadOffice, AClosedPipeEndsTheOutputNotTheRun)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);
    std::string line = "PENSORA_SA_PASSWORD=demo " +
                       test::cliCommandLine({"generate", "--workbook", file("SSP_Beneficiaries_MC.xlsx"), "--kind",
                                             "MC", "--yes", "--home", home.string()}) +
                       " 2>" + test::shellQuoted(dir.file("err.txt").string());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << test::readFile(dir.file("err.txt"));

    size_t parts = 0, reports = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home)) {
        parts += entry.path().extension() == ".xml";
        reports += entry.path().filename().string().rfind("Missing_in_", 0) == 0;
    }
    EXPECT_GT(parts, 0u);
    EXPECT_EQ(reports, 2u);
}
