// A query ordered by a text column is sorted by the column's collation key: its rows, ties and
// NULLs included, must come in the order SQLite's own sort under the collation gives them, also
// when the sort spills into several runs; where anything else could differ, SQLite's own ORDER
// BY stays.

#include "sql/EmbeddedServer.h"
#include "sql/ServerCatalogue.h"
#include "sql/ServerFunctions.h"
#include "sql/SqlTokenizer.h"
#include "sql/SqliteHandle.h"
#include "sql/StatementRewriter.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace pensora::sql;

namespace {

class SortKeyOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = EmbeddedServer::open(dir.file("embedded-server.db"));
        server->execute("CREATE DATABASE post");
        server->execute("CREATE TABLE post.dbo.t ([id] [int] NULL, [v] [varchar](20) NULL, [pad] [varchar](200) NULL)");
    }

    // Rows whose values tie under the collation in every way it has: case, trailing blanks,
    // blanks only, NULL; each with a long filler, so that 30,000 of them overflow one sort run.
    void fill(int rows)
    {
        const char* values[] = {"'b1'", "'A1 '", "'a1'", "NULL", "'B1'", "''", "'ab'", "' '", "'Ab'", "'a'"};
        const std::string pad = "'" + std::string(150, 'x') + "'";
        for (int first = 0; first < rows; first += 1000) {
            std::string insert = "insert into post.dbo.t values ";
            for (int id = first; id < std::min(rows, first + 1000); ++id)
                insert += std::string(id > first ? ", " : "") + "(" + std::to_string(id) + ", " +
                          values[(id * 7) % 10] + ", " + pad + ")";
            server->execute(insert);
        }
    }

    std::vector<std::string> ids(const std::string& query)
    {
        std::vector<std::string> found;
        for (auto rows = server->query(query); !rows->atEnd(); rows->next())
            found.push_back(rows->value(size_t{0}).toText());
        return found;
    }

    StatementPlan plan(const std::string& statement)
    {
        SqliteHandle file(dir.file("embedded-server.db"));
        ServerFunctions::registerOn(file.get());
        ServerCatalogue catalogue(file);
        StatementRewriter rewriter(catalogue);
        auto tokens = SqlTokenizer::tokenize(statement);
        return rewriter.plan(tokens, 0, tokens.size());
    }

    bool keyed(const std::string& statement) { return plan(statement).sqlite.find("sb_sortkey(") != std::string::npos; }
    // Keyed, and sorted by the server itself rather than by SQLite.
    bool sortedByServer(const std::string& statement) { return keyed(statement) && plan(statement).keyOrder; }

    // Every value of every row, as the program reads them.
    std::vector<std::string> rowsOf(const std::string& query)
    {
        std::vector<std::string> found;
        for (auto rows = server->query(query); !rows->atEnd(); rows->next()) {
            std::string row;
            for (size_t i = 0; i < rows->columns().size(); ++i) {
                const Value& value = rows->value(i);
                row += std::to_string(static_cast<int>(value.type())) + ":" + value.toText() + "|";
            }
            found.push_back(row);
        }
        return found;
    }

    pensora::test::TempDir dir;
    std::unique_ptr<EmbeddedServer> server;
};

}  // namespace

// "COLLATE database_default" keeps the ORDER BY from being keyed: SQLite sorts under the
// collation itself, and both orders must be the same, row for row.
TEST_F(SortKeyOrderTest, KeyedOrderIsTheCollationsOrderTiesIncluded)
{
    fill(30000);
    for (const char* direction : {"", " desc"}) {
        SCOPED_TRACE(direction);
        std::string query = std::string("select id, v, pad from post.dbo.t order by v") + direction;
        ASSERT_TRUE(sortedByServer(query));
        ASSERT_FALSE(keyed(query + " collate database_default"));
        auto sorted = ids(query);
        EXPECT_EQ(sorted.size(), 30000u);
        EXPECT_EQ(sorted, ids(std::string("select id, v, pad from post.dbo.t order by v collate database_default") +
                              direction));
    }
}

TEST_F(SortKeyOrderTest, OtherOrdersAreLeftToSqlite)
{
    fill(20);
    server->execute("CREATE TABLE post.dbo.ix ([v] [varchar](20) NULL)");
    server->execute("CREATE INDEX ix_v ON post.dbo.ix (v)");
    struct Case {
        const char* what;
        const char* query;
    } cases[] = {
        {"an integer column", "select id, v from post.dbo.t order by id"},
        {"an alias", "select id, v as w from post.dbo.t order by w"},
        {"an expression's alias", "select id, isnull(v, '') as w from post.dbo.t order by w"},
        {"a column of a derived table that is an expression",
         "select id, w from (select id, isnull(v, '') as w from post.dbo.t) d order by w"},
        {"DISTINCT", "select distinct v from post.dbo.t order by v"},
        {"TOP", "select top 3 id, v from post.dbo.t order by v"},
        {"two terms", "select id, v from post.dbo.t order by v, id"},
        {"an index that gives the order", "select v from post.dbo.ix order by v"},
        {"'*' before the column", "select *, v from post.dbo.t order by v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(keyed(c.query));
        EXPECT_NO_THROW(ids(c.query));
    }
    EXPECT_TRUE(keyed("select t.id, t.v from post.dbo.t t where id > 3 order by v asc")) << "a column with its table";
}

// The rows the server sorts itself read as SQLite's own: numbers, decimals, datetimes, texts and
// NULLs, each in its type, with the key column anywhere in the row.
TEST_F(SortKeyOrderTest, RowsSortedByTheServerReadAsSqlitesOwn)
{
    server->execute("CREATE TABLE post.dbo.m ([n] [int] NULL, [d] [datetime] NULL, [k] [char](6) NULL, "
                    "[amount] [numeric](10, 2) NULL, [ratio] [float] NULL, [note] [nvarchar](20) NULL)");
    server->execute("insert into post.dbo.m values (1, '2024-03-05 10:20:30', 'b', 12.50, 0.25, N'd\u00e9j\u00e0'), "
                    "(2, NULL, 'A', NULL, 1e10, NULL), (NULL, '1999-12-31', NULL, -3, NULL, 'x'), "
                    "(4, '2000-01-01', 'a ', 0, -2.5, ''), (5, '2024-03-05', 'B', 99999999.99, 3, 'y')");
    for (const char* direction : {"", " desc"}) {
        SCOPED_TRACE(direction);
        std::string query = std::string("select n, d, k, amount, ratio, note from post.dbo.m order by k") + direction;
        ASSERT_TRUE(sortedByServer(query));
        auto sorted = rowsOf(query);
        EXPECT_EQ(sorted.size(), 5u);
        EXPECT_EQ(sorted, rowsOf(std::string("select n, d, k, amount, ratio, note from post.dbo.m order by k collate "
                                             "database_default") + direction));
    }
    EXPECT_TRUE(server->query("select n, k from post.dbo.m where n > 100 order by k")->empty());
}

// A key the server cannot order as SQLite does (a blob in a text column, put there past the
// server) leaves the sort to SQLite.
TEST_F(SortKeyOrderTest, KeysOtherThanTextAreSortedBySqlite)
{
    fill(50);
    {
        SqliteHandle file(dir.file("embedded-server.db"));
        file.exec("INSERT INTO \"post.dbo.t\" VALUES (100, X'4142', 'p'), (101, X'00', 'p')");
    }
    std::string query = "select id, v, pad from post.dbo.t order by v";
    ASSERT_TRUE(sortedByServer(query));
    auto sorted = ids(query);
    EXPECT_EQ(sorted.size(), 52u);
    EXPECT_EQ(sorted, ids("select id, v, pad from post.dbo.t order by v collate database_default"));
    EXPECT_EQ(sorted.back(), "100");
}
