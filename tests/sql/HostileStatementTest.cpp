#include "sql/EmbeddedServer.h"
#include "sql/SqlError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace pensora;

// Statements the fuzzing of the embedded server and its probes sent: each ends in the server's
// error (or a result), never in a crash or a statement that runs without end.
TEST(HostileStatement, EndsInTheServersErrorNeverInACrashOrAHang)
{
    test::TempDir folder;
    auto server = sql::EmbeddedServer::open(folder.file("server.db"));
    server->execute("CREATE DATABASE post");
    server->execute("CREATE TABLE post.dbo.t ([n] [int] NULL)");
    server->execute("CREATE TABLE post.dbo.State_temp ([Ben_ID] [int] NULL)");
    server->execute("CREATE TABLE post.dbo.qor_temp ([jobcardno] [varchar](12) NULL)");
    const std::string deep = "select " + std::string(20000, '(') + "1" + std::string(20000, ')');
    // IN subqueries that name the query around them, each level inside the one before.
    std::string correlated = "select 1 from post.dbo.qor_temp q0 where jobcardno in (";
    for (int level = 1; level <= 24; ++level)
        correlated += "select jobcardno from post.dbo.qor_temp q" + std::to_string(level) + " where q" +
                      std::to_string(level) + ".jobcardno = q" + std::to_string(level - 1) +
                      ".jobcardno and jobcardno in (";
    correlated += "select '1'" + std::string(25, ')');
    const std::pair<std::string, std::string> statements[] = {
        {"with r(n) as (select 1 union all select n+1 from r) select count(*) from r",
         "The embedded server cannot run this statement (the recursive common table expression r)"},
        {"with a as (select 1 n), b as (select n from post.dbo.t, b) select * from b",
         "The embedded server cannot run this statement (the recursive common table expression b)"},
        {"select (((((( from post.dbo.t", ""},
        {"insert into post.dbo.t values (", ""},
        {"DECLARE @r int; EXEC @r = sp_getapplock", "Incorrect syntax near 'end of batch'."},
        {"SET CONTEXT_INFO 0x" + std::string(300, 'a'), "SET CONTEXT_INFO takes at most 128 bytes."},
        {deep, ""},
        // A text operand converted for its integer subquery, which does not prepare by itself.
        {"select where jobcardno not in (select Ben_ID from post.dbo.State_temp post.dbo.qor_temp w jobcardno "
         "in(Ben_ID))",
         "Incorrect syntax near 'where'."},
        {"select 1 from post.dbo.qor_temp where jobcardno not in (select Ben_ID from post.dbo.State_temp where "
         "jobcardno in (Ben_ID))",
         ""},
        {"select where jobcardno not in (select Ben_ID from post.dbo.State_temp w jobcardno not in (select Ben_ID "
         "from post.dbo.State_temp post.dbo.qor_temp w jobcardno in(Ben_ID)))",
         "Incorrect syntax near 'where'."},
        {correlated, ""},
    };
    for (const auto& [statement, message] : statements) {
        SCOPED_TRACE(statement.substr(0, 80));
        try {
            for (auto rows = server->query(statement); !rows->atEnd(); rows->next()) {
            }
        } catch (const sql::SqlError& refused) {
            EXPECT_EQ(refused.message().rfind(message, 0), 0u) << refused.message();
        }
    }
    // A query that only names itself as a column is no recursion.
    EXPECT_EQ(server->query("with n as (select 1 n) select n from n")->value(size_t{0}).toText(), "1");
}
