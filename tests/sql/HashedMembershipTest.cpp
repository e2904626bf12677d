// Queries whose IN subquery the server answers from a hash set: the rows must be those SQLite's own
// IN gives (a data change keeps that one, so copying the query's rows with INSERT ... SELECT
// shows them), under the collation, with NULLs on either side, empty subqueries, text compared
// with integers, and subqueries that cannot be answered by themselves.

#include "sql/EmbeddedServer.h"
#include "sql/ServerCatalogue.h"
#include "sql/ServerFunctions.h"
#include "sql/SqlError.h"
#include "sql/SqlTokenizer.h"
#include "sql/SqliteHandle.h"
#include "sql/StatementRewriter.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pensora::sql;

namespace {

class HashedMembershipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = EmbeddedServer::open(dir.file("embedded-server.db"));
        server->execute("CREATE DATABASE post");
        server->execute("CREATE TABLE post.dbo.accounts ([acctno] [varchar](20) NULL, [jobcardno] [varchar](12) NULL)");
        server->execute("CREATE TABLE post.dbo.live ([acctno] [varchar](20) NULL)");
        server->execute("CREATE TABLE post.dbo.ids ([Ben_ID] [int] NULL)");
        server->execute("CREATE TABLE post.dbo.ledger ([acctno] [varchar](20) NOT NULL, [actype] [varchar](3) NULL)");
        server->execute("CREATE INDEX ix_acctno ON post.dbo.ledger (acctno)");
        server->execute("CREATE TABLE post.dbo.picked ([acctno] [varchar](20) NULL)");
        server->execute("CREATE TABLE post.dbo.copied ([v] [varchar](40) NULL)");
        server->execute("insert into post.dbo.accounts values ('A1','00123'), ('a2 ','124'), ('A3','9'), "
                        "('Ä4',NULL), (NULL,'125')");
        server->execute("insert into post.dbo.live values ('A1  '), ('A2'), ('ä4'), (NULL)");
        server->execute("insert into post.dbo.ids values (123), (124), (NULL)");
        server->execute("insert into post.dbo.ledger values ('A1','H1'), ('A3','SB')");
        server->execute("insert into post.dbo.picked values ('a1 ')");
    }

    std::vector<std::string> rows(const std::string& statement)
    {
        std::vector<std::string> values;
        for (auto result = server->query(statement); !result->atEnd(); result->next())
            values.push_back(result->value(0).isNull() ? "NULL" : result->value(0).toTrimmedText());
        std::sort(values.begin(), values.end());
        return values;
    }

    // The rows as SQLite's own IN gives them: an INSERT ... SELECT is planned without the hash set.
    std::vector<std::string> rowsCopied(const std::string& statement)
    {
        server->execute("delete from post.dbo.copied");
        server->execute("insert into post.dbo.copied " + statement);
        return rows("select v from post.dbo.copied");
    }

    std::string errorOf(const std::string& statement)
    {
        try {
            server->execute(statement);
        } catch (const SqlError& error) {
            return error.message();
        }
        return "(no error)";
    }

    std::string planned(const std::string& statement)
    {
        SqliteHandle file(dir.file("embedded-server.db"));
        ServerFunctions::registerOn(file.get());
        ServerCatalogue catalogue(file);
        StatementRewriter rewriter(catalogue);
        auto tokens = SqlTokenizer::tokenize(statement);
        return rewriter.plan(tokens, 0, tokens.size()).sqlite;
    }

    pensora::test::TempDir dir;
    std::unique_ptr<EmbeddedServer> server;
};

}  // namespace

TEST_F(HashedMembershipTest, HashedSubqueriesGiveTheRowsOfSqlitesOwnIn)
{
    struct Case {
        const char* what;
        std::string statement;
        std::vector<std::string> rows;
        bool hashed;
    } cases[] = {
        {"texts equal under the collation: case and trailing blanks only, ASCII letters only",
         "select acctno from post.dbo.accounts where acctno in (select acctno from post.dbo.live)", {"A1", "a2"}, true},
        {"NOT IN against a subquery holding a NULL is never true",
         "select acctno from post.dbo.accounts where acctno not in (select acctno from post.dbo.live)", {}, true},
        {"NOT IN without the NULL; a NULL operand is never among the rows",
         "select acctno from post.dbo.accounts where acctno not in (select acctno from post.dbo.live where acctno is "
         "not null)",
         {"A3", "Ä4"}, true},
        {"an empty subquery: IN is false and NOT IN true, also for a NULL operand",
         "select jobcardno from post.dbo.accounts where acctno not in (select acctno from post.dbo.live where 1 = 0)",
         {"00123", "124", "125", "9", "NULL"}, true},
        {"an integer column against a text subquery: '00123' is 123",
         "select Ben_ID from post.dbo.ids where Ben_ID in (select jobcardno from post.dbo.accounts)", {"123", "124"},
         true},
        {"a text column against an integer subquery",
         "select acctno from post.dbo.accounts where jobcardno not in (select Ben_ID from post.dbo.ids where Ben_ID is "
         "not null)",
         {"A3", "NULL"}, true},
        {"a subquery of several SELECTs, a literal among them",
         "select acctno from post.dbo.accounts where acctno in (select acctno from post.dbo.ledger union all select "
         "'a2')",
         {"A1", "A3", "a2"}, true},
        {"a subquery naming the outer query's table is left to SQLite",
         "select acctno from post.dbo.accounts a where acctno in (select acctno from post.dbo.live l where l.acctno = "
         "a.acctno)",
         {"A1", "a2"}, false},
        {"a text column converted for an integer subquery that names the outer query's table",
         "select acctno from post.dbo.accounts a where jobcardno not in (select Ben_ID from post.dbo.ids i where "
         "i.Ben_ID = a.jobcardno)",
         {"A3", "NULL", "Ä4"}, false},
        {"an outer column unknown to the subquery's own table is left to SQLite",
         "select acctno from post.dbo.accounts where acctno in (select acctno from post.dbo.live where [jobcardno] = "
         "'124')",
         {"a2"}, false},
        {"IN on an indexed column keeps the index when its subquery reads a table of fewer rows",
         "select actype from post.dbo.ledger where acctno in (select acctno from post.dbo.picked)", {"H1"}, false},
        {"IN on an indexed column is hashed when its subquery reads a table of more rows",
         "select actype from post.dbo.ledger where acctno in (select acctno from post.dbo.live)", {"H1"}, true},
        {"IN on an indexed column keeps the index when its subquery joins tables",
         "select actype from post.dbo.ledger where acctno in (select l.acctno from post.dbo.live l, post.dbo.accounts a "
         "where l.acctno = a.acctno)",
         {"H1"}, false},
        {"NOT IN on an indexed column is hashed: no index serves it",
         "select actype from post.dbo.ledger where acctno not in (select acctno from post.dbo.live where acctno is not "
         "null)",
         {"SB"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(planned(c.statement).find("sb_in(") != std::string::npos, c.hashed) << planned(c.statement);
        EXPECT_EQ(rows(c.statement), c.rows);
        EXPECT_EQ(rowsCopied(c.statement), c.rows);
    }
}

TEST_F(HashedMembershipTest, AFailingSubqueryFailsTheQueryWithItsMessage)
{
    server->execute("insert into post.dbo.accounts values ('A5', '12A')");
    const std::string query =
        "select Ben_ID from post.dbo.ids where Ben_ID in (select jobcardno from post.dbo.accounts)";
    ASSERT_NE(planned(query).find("sb_in("), std::string::npos);
    try {
        rows(query);
        ADD_FAILURE() << "the query ran";
    } catch (const SqlError& error) {
        EXPECT_EQ(error.message(), "Conversion failed when converting the varchar value '12A' to data type int.");
    }
}

// A set is kept from one statement to the next while the data stays as it was, and made again
// after anything that changes what its subquery gives.
TEST_F(HashedMembershipTest, AKeptSetIsMadeAgainOnceTheDataChanges)
{
    const std::string query = "select acctno from post.dbo.accounts where acctno not in (select acctno from "
                              "post.dbo.live where acctno is not null)";
    ASSERT_NE(planned(query).find("sb_in("), std::string::npos);
    EXPECT_EQ(rows(query), (std::vector<std::string>{"A3", "Ä4"}));

    server->execute("insert into post.dbo.live values ('A3')");
    EXPECT_EQ(rows(query), std::vector<std::string>{"Ä4"}) << "a row this connection added";

    EmbeddedServer::open(dir.file("embedded-server.db"))->execute("delete from post.dbo.live where acctno = 'A3'");
    EXPECT_EQ(rows(query), (std::vector<std::string>{"A3", "Ä4"})) << "a row another connection removed";

    server->beginTransaction();
    server->execute("insert into post.dbo.live values ('A3')");
    EXPECT_EQ(rows(query), std::vector<std::string>{"Ä4"});
    server->rollback();
    EXPECT_EQ(rows(query), (std::vector<std::string>{"A3", "Ä4"})) << "a transaction rolled back";

    server->beginTransaction();
    EXPECT_NE(errorOf("insert into post.dbo.live values ('A3'); select acctno from post.dbo.accounts where acctno "
                      "not in (select acctno from post.dbo.live where acctno is not null); insert into post.dbo.ids "
                      "select acctno from post.dbo.accounts"),
              "(no error)");
    EXPECT_EQ(rows(query), (std::vector<std::string>{"A3", "Ä4"})) << "statements of one text undone together";
    server->commit();

    server->execute("DROP TABLE post.dbo.live");
    server->execute("CREATE TABLE post.dbo.live ([acctno] [varchar](20) NULL)");
    EXPECT_EQ(rows(query), (std::vector<std::string>{"A1", "A3", "NULL", "a2", "Ä4"})) << "the table made anew";
}

// A list of the values repeated within each office's table, as the duplicate checks ask for it,
// is answered by counting in a hash set: the values are those of SQLite's own GROUP BY under the
// collation, counted one branch at a time, NULL never among them.
TEST_F(HashedMembershipTest, ValuesRepeatedInABranchAreThoseOfGroupBy)
{
    server->execute("CREATE TABLE post.dbo.j1 ([acctno] [varchar](20) NULL, [n] [int] NULL)");
    server->execute("CREATE TABLE post.dbo.j2 ([acctno] [varchar](20) NULL, [n] [int] NULL)");
    server->execute("CREATE TABLE post.dbo.probe ([acctno] [varchar](20) NULL)");
    server->execute("insert into post.dbo.j1 values ('A1', 1), ('a1 ', 1), ('B1', 2), (NULL, 3), (NULL, 3), "
                    "('C1', 4), ('Ä1', 5), ('ä1', 6)");
    server->execute("insert into post.dbo.j2 values ('C1', 4), ('D1', 7), ('D1', 7), ('e1', NULL)");
    server->execute("insert into post.dbo.probe values ('a1'), ('A1  '), ('B1'), ('C1'), ('d1'), (NULL), ('Ä1'), "
                    "('E1')");
    const std::string repeated = "(select acctno from post.dbo.j1 group by acctno having count(acctno) >1 union all "
                                 "select acctno from post.dbo.j2 group by acctno having count(acctno) >1)";
    struct Case {
        const char* what;
        std::string query;
        bool counted;
    } cases[] = {
        {"IN", "select acctno from post.dbo.probe where acctno in " + repeated, true},
        {"NOT IN", "select acctno from post.dbo.probe where acctno not in " + repeated, true},
        {"in a derived table's column",
         "select acctno from post.dbo.probe where acctno in (select acctno from (select acctno from post.dbo.j1 "
         "where n > 0) a group by acctno having count(acctno) > 1)",
         true},
        {"a number column", "select acctno from post.dbo.j1 where n in (select n from post.dbo.j2 group by n having "
                            "count(n) > 1)",
         false},
        {"UNION rather than UNION ALL",
         "select acctno from post.dbo.probe where acctno in (select acctno from post.dbo.j1 group by acctno having "
         "count(acctno) >1 union select acctno from post.dbo.j2 group by acctno having count(acctno) >1)",
         false},
        {"a count of more than two", "select acctno from post.dbo.probe where acctno in (select acctno from "
                                     "post.dbo.j1 group by acctno having count(acctno) > 2)",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string plan = planned(c.query);
        ASSERT_NE(plan.find("sb_in("), std::string::npos) << plan;
        EXPECT_EQ(plan.find("'repeated'") != std::string::npos, c.counted) << plan;
        EXPECT_EQ(rows(c.query), rowsCopied(c.query));
    }
    EXPECT_EQ(rows("select acctno from post.dbo.probe where acctno in " + repeated),
              (std::vector<std::string>{"A1", "a1", "d1"}));
}
