// Queries over a UNION ALL of office tables filtered by IN (subquery): the server builds the union
// once and filters it once, instead of running the subquery once per branch. The rows must be
// those SQL Server gives, whichever way the server plans them: under its collation, with NULLs,
// NOT IN, and with subqueries that refer to the outer query.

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

std::vector<std::string> rowsOf(Connection& server, const std::string& statement)
{
    std::vector<std::string> rows;
    auto result = server.query(statement);
    for (; !result->atEnd(); result->next()) {
        std::string row;
        for (size_t i = 0; i < result->columns().size(); ++i)
            row += (i ? "|" : "") + (result->value(i).isNull() ? std::string("NULL") : result->value(i).toTrimmedText());
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Two offices whose jobcard rows repeat accounts and pension IDs, the repeats differing in case
// and trailing blanks only; one office holds a row without a pension ID.
void buildOffices(EmbeddedServer& server)
{
    for (const char* db : {"so1", "so2"}) {
        std::string d(db);
        server.execute("CREATE DATABASE " + d);
        server.execute("CREATE TABLE [" + d + "].[dcl].[indexreg]( [acctno] [varchar](20) NOT NULL, [actype] "
                       "[varchar](3) NULL, [acstatus] [varchar](3) NULL) ON [PRIMARY]");
        server.execute("CREATE TABLE [" + d + "].[dcl].[nregs_jobcard_acctno]( [acctno] [varchar](20) NOT NULL, "
                       "[jobcardno] [varchar](30) NULL) ON [PRIMARY]");
    }
    server.execute("insert into so1.dcl.indexreg values ('A1','H1','o'), ('A2','H2','ti'), ('A3','H1','c'), ('A4','SB','o')");
    server.execute("insert into so1.dcl.nregs_jobcard_acctno values ('A1','100'), ('a1 ','101'), ('A2','200'), "
                   "('A3','100'), ('A4','200')");
    server.execute("insert into so2.dcl.indexreg values ('B1','H1','o'), ('B2','H2','p'), ('B3','H1','o')");
    server.execute("insert into so2.dcl.nregs_jobcard_acctno values ('B1','300'), ('B2','300 '), ('B3',NULL), ('B3','301')");
}

std::string liveJobcards(const std::string& code, const std::string& db)
{
    return " select acctno, '" + code + "' as pocode,jobcardno from " + db +
           ".dcl.nregs_jobcard_acctno where acctno in (select acctno from " + db +
           ".dcl.indexreg where actype in ('H1','H2') and acstatus in ('o', 'ti','s','f','p')) ";
}

}  // namespace

TEST(MaterialisedUnion, QueriesOverOfficeUnionsGiveTheServersRows)
{
    pensora::test::TempDir dir;
    auto server = EmbeddedServer::open(dir.file("embedded-server.db"));
    buildOffices(*server);
    const std::string offices = liveJobcards("1", "so1") + " union all" + liveJobcards("2", "so2");
    struct Case {
        const char* what;
        std::string statement;
        std::vector<std::string> rows;
    } cases[] = {
        {"repeated accounts, repeats told apart by case and blanks only",
         " select acctno, pocode, jobcardno from (" + offices + ") a where acctno in (" +
             " select acctno from so1.dcl.nregs_jobcard_acctno group by acctno having count(acctno) >1  union all"
             " select acctno from so2.dcl.nregs_jobcard_acctno group by acctno having count(acctno) >1 ) order by acctno",
         {"A1|1|100", "B3|2|301", "B3|2|NULL", "a1|1|101"}},
        {"repeated pension IDs of live accounts",
         " select jobcardno, acctno, pocode from (" + offices + ") a where jobcardno in (" +
             " select jobcardno from so1.dcl.nregs_jobcard_acctno group by jobcardno having count(jobcardno) >1  union all"
             " select jobcardno from so2.dcl.nregs_jobcard_acctno group by jobcardno having count(jobcardno) >1 )",
         {"100|A1|1", "200|A2|1", "300|B1|2", "300|B2|2"}},
        {"NOT IN against a list holding a NULL is never true",
         "select acctno from (" + offices + ") a where acctno not in (select jobcardno from so2.dcl.nregs_jobcard_acctno)",
         {}},
        {"two subqueries, one of them under NOT",
         "select acctno from (" + offices + ") a where jobcardno in (select '300' union all select '100') and "
                                            "acctno not in (select 'B2')",
         {"A1", "B1"}},
        {"a subquery naming the outer query's column",
         "select acctno from (" + offices + ") a where jobcardno in (select jobcardno from "
                                            "so2.dcl.nregs_jobcard_acctno b where b.acctno = a.acctno)",
         {"B1", "B2", "B3"}},
        {"an outer column in brackets, unknown to the subquery's own table",
         "select acctno from (" + offices + ") a where jobcardno in (select jobcardno from "
                                            "so2.dcl.nregs_jobcard_acctno b where [pocode] = '2')",
         {"B1", "B2", "B3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rowsOf(*server, c.statement), c.rows);
    }
}

TEST(MaterialisedUnion, ASubqueryOnAMissingTableFailsAsBefore)
{
    pensora::test::TempDir dir;
    auto server = EmbeddedServer::open(dir.file("embedded-server.db"));
    buildOffices(*server);
    try {
        rowsOf(*server, "select acctno from (" + liveJobcards("1", "so1") + " union all" + liveJobcards("2", "so2") +
                            ") a where acctno in (select acctno from so3.dcl.nregs_jobcard_acctno)");
        ADD_FAILURE() << "the query ran";
    } catch (const SqlError& error) {
        EXPECT_NE(error.message().find("so3.dcl.nregs_jobcard_acctno"), std::string::npos) << error.message();
    }
}

// The rows alone cannot tell a materialised union from a flattened one: the plan can.
TEST(MaterialisedUnion, TheCheckShapedQueryIsPlannedOverOneMaterialisedUnion)
{
    pensora::test::TempDir dir;
    buildOffices(*EmbeddedServer::open(dir.file("embedded-server.db")));
    SqliteHandle file(dir.file("embedded-server.db"));
    ServerCatalogue catalogue(file);
    StatementRewriter rewriter(catalogue);
    auto tokens = SqlTokenizer::tokenize(
        " select jobcardno, acctno, pocode from (" + liveJobcards("1", "so1") + " union all" +
        liveJobcards("2", "so2") + ") a where jobcardno in (select jobcardno from so1.dcl.nregs_jobcard_acctno)");

    std::string planned = rewriter.plan(tokens, 0, tokens.size()).sqlite;

    EXPECT_TRUE(planned.starts_with("WITH ")) << planned;
    EXPECT_NE(planned.find(" AS MATERIALIZED ("), std::string::npos) << planned;
}

// Against an empty list no row can pass, and the union is then not built (the duplicate checks on
// sound data); a list with rows gives the union's rows in their order. Only a WHERE that is that
// one IN, with a subquery of its own, may skip the union.
TEST(MaterialisedUnion, AUnionFilteredByAnEmptyListIsNotBuilt)
{
    pensora::test::TempDir dir;
    auto server = EmbeddedServer::open(dir.file("embedded-server.db"));
    buildOffices(*server);
    const std::string offices = "(" + liveJobcards("2", "so2") + " union all" + liveJobcards("1", "so1") + ") a";
    auto guarded = [&](const std::string& statement) {
        SqliteHandle file(dir.file("embedded-server.db"));
        ServerFunctions::registerOn(file.get());
        ServerCatalogue catalogue(file);
        StatementRewriter rewriter(catalogue);
        auto tokens = SqlTokenizer::tokenize(statement);
        return rewriter.plan(tokens, 0, tokens.size()).sqlite.find("sb_guard") != std::string::npos;
    };
    auto inOrder = [&](const std::string& statement) {
        std::vector<std::string> rows;
        for (auto result = server->query(statement); !result->atEnd(); result->next())
            rows.push_back(result->value(size_t{0}).toTrimmedText());
        return rows;
    };
    struct Case {
        const char* what;
        std::string where;
        bool guarded;
        std::vector<std::string> rows;
    } cases[] = {
        {"an empty list", "a.jobcardno in (select jobcardno from so1.dcl.nregs_jobcard_acctno where acctno = 'none')",
         true, {}},
        {"a list with rows", "jobcardno in (select '300' union all select '200')", true, {"B1", "B2", "A2"}},
        {"NOT IN an empty list", "acctno not in (select acctno from so1.dcl.indexreg where acctno = 'none')", false,
         {"B1", "B2", "B3", "B3", "A1", "a1", "A2"}},
        {"another condition beside the list", "jobcardno in (select '300') or acctno = 'A2'", false,
         {"B1", "B2", "A2"}},
        {"a list naming the outer query", "jobcardno in (select jobcardno from so1.dcl.nregs_jobcard_acctno b "
                                          "where b.acctno = a.acctno and 1 = 0)",
         false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string statement = "select acctno from " + offices + " where " + c.where;
        EXPECT_EQ(guarded(statement), c.guarded);
        EXPECT_EQ(inOrder(statement), c.rows);
    }
    EXPECT_EQ(inOrder("select count(*) from " + offices + " where jobcardno in (select '999')"),
              std::vector<std::string>{"0"});
}
