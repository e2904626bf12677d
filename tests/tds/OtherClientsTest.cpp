// Two TDS clients no one here wrote, FreeTDS's tsql and Node's tedious, against serve: each logs
// in, runs a select, a failing statement, a transaction and a parameterised query.
#include "ServeFixture.h"

#include "support/CliRun.h"

#include <gtest/gtest.h>

using namespace pensora;

namespace {

class OtherClients : public ::testing::Test {
protected:
    OtherClients() { sql::EmbeddedServer::open(file)->execute("CREATE DATABASE post"); }

    test::CliRun runShell(const std::string& command)
    {
        return test::runShellCommand(dir, "export PENSORA_SA_PASSWORD=" +
                                              test::shellQuoted(test::ServeFixture::password) + "; " + command + " >" + test::shellQuoted(dir.file("out.txt").string()) +
                                              " 2>" + test::shellQuoted(dir.file("err.txt").string()));
    }

    test::TempDir dir;
    std::filesystem::path file = dir.file("embedded-server.db");
    test::ServeFixture serve{file};
};

}  // namespace

TEST_F(OtherClients, Tsql)
{
    test::writeFile(dir.file("batches.sql"), "SELECT 40 + 2 AS answer, N'रामू' AS name\ngo\n"
                                             "SELECT * FROM post.dbo.nothing_here\ngo\n"
                                             "CREATE TABLE post.dbo.t (k int NOT NULL)\ngo\n"
                                             "BEGIN TRANSACTION\nINSERT INTO post.dbo.t (k) VALUES (1)\nROLLBACK\ngo\n"
                                             "BEGIN TRAN; INSERT INTO post.dbo.t (k) VALUES (2); COMMIT\ngo\n"
                                             "SELECT COUNT(*) AS kept, MAX(k) AS k FROM post.dbo.t\ngo\n"
                                             "EXEC sp_executesql N'SELECT k * @m AS product FROM post.dbo.t WHERE k = @k', "
                                             "N'@k int, @m int', @k = 2, @m = 21\ngo\nbye\n");
    auto run = runShell("LANG=C.UTF-8 tsql -H 127.0.0.1 -p " + std::to_string(serve.port()) +
                        " -U sa -P \"$PENSORA_SA_PASSWORD\" <" + test::shellQuoted(dir.file("batches.sql").string()));
    std::string all = run.out + run.err;
    EXPECT_EQ(run.exitCode, 0) << all;
    for (const char* expected : {"answer\tname\n42\tरामू", "Msg 208 (severity 16, state 1)",
                                 "Invalid object name 'post.dbo.nothing_here'.", "kept\tk\n1\t2", "product\n42"})
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
}

TEST_F(OtherClients, Tedious)
{
    auto script = std::filesystem::path(PENSORA_TEST_DATA).parent_path() / "tds/clients/tedious-check.js";
    auto run = runShell("node " + test::shellQuoted(script.string()) + " " + std::to_string(serve.port()));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
}
