#include "sql/EmbeddedServer.h"
#include "sql/NestingLimit.h"
#include "sql/SqlError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace pensora;

namespace {

class HostileStatement : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = sql::EmbeddedServer::open(folder.file("server.db"));
        server->execute("CREATE DATABASE post");
        server->execute("CREATE TABLE post.dbo.t ([n] [int] NULL)");
        server->execute("CREATE TABLE post.dbo.State_temp ([Ben_ID] [int] NULL)");
        server->execute("CREATE TABLE post.dbo.qor_temp ([jobcardno] [varchar](12) NULL)");
        server->execute("insert into post.dbo.t values (1)");
    }

    // The server's message for the statement, read to its last row; empty when it ran.
    std::string refusalOf(const std::string& statement)
    {
        try {
            for (auto rows = server->query(statement); !rows->atEnd(); rows->next()) {
            }
        } catch (const sql::SqlError& refused) {
            return refused.message();
        }
        return "";
    }

    test::TempDir folder;
    std::unique_ptr<sql::EmbeddedServer> server;
};

std::string repeated(const std::string& piece, size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

}  // namespace

// Statements the fuzzing of the embedded server and its probes sent: each ends in the server's
// error (or, with no message given, a result), never in a crash or a statement that runs
// without end.
TEST_F(HostileStatement, EndsInTheServersErrorNeverInACrashOrAHang)
{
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
        {"select (((((( from post.dbo.t", "Incorrect syntax near 'from'."},
        {"insert into post.dbo.t values (", "Column name or number of supplied values does not match table definition."},
        {"DECLARE @r int; EXEC @r = sp_getapplock", "Incorrect syntax near 'end of batch'."},
        {"SET CONTEXT_INFO 0x" + std::string(300, 'a'), "SET CONTEXT_INFO takes at most 128 bytes."},
        {deep, sql::NestingLimit::message},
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
        {correlated, sql::NestingLimit::message},
    };
    for (const auto& [statement, message] : statements) {
        SCOPED_TRACE(statement.substr(0, 80));
        std::string refusal = refusalOf(statement);
        EXPECT_EQ(refusal.substr(0, message.size()), message);
        EXPECT_EQ(refusal.empty(), message.empty()) << refusal;
    }
    // A query that only names itself as a column is no recursion.
    EXPECT_EQ(server->query("with n as (select 1 n) select n from n")->value(size_t{0}).toText(), "1");
}

// Every construct that nests, nested a little, runs; nested past what SQL Server takes, or so
// deep that a recursion through it would overflow the stack, it fails with SQL Server's message.
TEST_F(HostileStatement, NestingTooDeepFailsWithSqlServersMessage)
{
    struct Nesting {
        const char* what;
        std::string head, open, core, close, tail;
    } const constructs[] = {
        {"parentheses", "select ", "(", "1", ")", ""},
        {"subqueries", "select ", "(select ", "1", ")", ""},
        {"CASE expressions", "select ", "case when 1 = 1 then ", "1", " end", ""},
        {"function calls", "select ", "isnull(", "1", ", 0)", ""},
        {"CAST", "select ", "cast(", "1", " as int)", ""},
        {"CONVERT", "select ", "convert(varchar(10), ", "1", ")", ""},
        {"IN subqueries whose text operand is converted for the integers they give",
         "select 1 from post.dbo.qor_temp where ", "jobcardno not in (select Ben_ID from post.dbo.State_temp where ",
         "1 = 1", ")", ""},
        {"derived tables", "select * from ", "(select * from ", "post.dbo.t", ") d", ""},
        {"unions in a derived table with an IN subquery", "select n from ",
         "(select n from post.dbo.t union all select n from ", "post.dbo.t", ") u", " where n in (select n from post.dbo.t)"},
        {"a common table expression", "with c as (select * from ", "(select * from ", "post.dbo.t", ") d",
         ") select n from c"},
        {"a value of UPDATE", "update post.dbo.t set n = ", "(", "1", ")", ""},
        {"a value of INSERT", "insert into post.dbo.t values (", "(", "1", ")", ")"},
        {"INSERT ... SELECT", "insert into post.dbo.t select ", "(", "1", ")", ""},
        {"a condition of DELETE", "delete post.dbo.t where n in ", "(select n from post.dbo.t where n in ", "(1)", ")",
         ""},
    };
    for (const auto& nesting : constructs) {
        for (size_t levels : {size_t{8}, sql::NestingLimit::depth + 1, size_t{100000}}) {
            SCOPED_TRACE(std::string(nesting.what) + ", " + std::to_string(levels) + " levels");
            std::string statement = nesting.head + repeated(nesting.open, levels) + nesting.core +
                                    repeated(nesting.close, levels) + nesting.tail;
            EXPECT_EQ(refusalOf(statement), levels == 8 ? "" : sql::NestingLimit::message);
        }
    }
    // SQLite's parser gives up short of the limit, and its expression trees at 1000 operators.
    for (const std::string& statement :
         {"select " + repeated("(", 100) + "1" + repeated(")", 100), "select 1" + repeated(" + 1", 1000)}) {
        SCOPED_TRACE(statement.substr(0, 40));
        EXPECT_EQ(refusalOf(statement), sql::NestingLimit::message);
    }
}
