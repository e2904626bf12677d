/*
 * Checks that a prepared insert with bound values stores or refuses each value exactly as the same
 * insert written with literals does. The checks run on the embedded server, through a
 * TrackedConnection and over ODBC. The fixture opens a fresh server in a temporary directory and
 * builds twin tables, bound and literal, with the same column definition. outcome runs one insert
 * and turns a SqlError into "refused: " plus the server's message; otherwise it reads back the
 * stored value and empties the table. A refused row must also be named by its statement with the
 * values written in as literals.
 */
#include "sql/EmbeddedServer.h"
#include "sql/OdbcConnection.h"
#include "sql/SqlError.h"
#include "store/TrackedConnection.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace pensora;
using namespace pensora::sql;

namespace {

// Each test gets its own fixture instance, so the server file and the created flag start fresh for
// every test.
class PreparedStatementTest : public ::testing::Test {
protected:
    // Every table here is named post.dbo.*, so the post database must exist before any test
    // creates one.
    void SetUp() override
    {
        server = EmbeddedServer::open(dir.file("embedded-server.db"));
        server->execute("CREATE DATABASE post");
    }

    // Makes the bound and literal tables identical. From the second call on, both are dropped
    // first, because the first test recreates them with a different type for v in each case.
    void createBoth(const std::string& columns)
    {
        for (const char* table : {"post.dbo.bound", "post.dbo.literal"}) {
            if (created)
                server->execute(std::string("drop table ") + table);
            server->execute(std::string("create table ") + table + " (" + columns + ")");
        }
        created = true;
    }

    // What one run did: the stored value as text, or the server's message.
    std::string outcome(const std::function<void()>& insert, const std::string& table)
    {
        // Only SqlError becomes a result string, so a refusal is compared like a stored value; any
        // other exception still fails the test.
        try {
            insert();
        } catch (const SqlError& refused) {
            return "refused: " + refused.message();
        }
        // Only the first row is looked at; each run inserts one row into a table emptied after the
        // previous read.
        auto rows = server->query("select v from " + table);
        std::string stored = rows->atEnd() ? "no row" : rows->value(0).isNull() ? "NULL" : rows->value(0).toText();
        // Emptying the table here means the next read of it sees only the next insert's row.
        server->execute("delete from " + table);
        return stored;
    }

    // Members are destroyed in reverse order, so server is closed before the directory holding its
    // file goes away.
    test::TempDir dir;
    std::unique_ptr<EmbeddedServer> server;
    // Set by the first createBoth, so later calls know the two tables exist and must be dropped.
    bool created = false;
};

}  // namespace

// Each case is a column type and a value. The bound insert must give the same stored text or the
// same refusal as the literal insert. For example, char(5) <- "ab" stores "ab" padded to width
// five, and int <- "" stores 0.
TEST_F(PreparedStatementTest, ABoundValueGoesInOrIsRefusedExactlyAsTheSameLiteral)
{
    // expected pins the literal's own result where it is known; cases such as tinyint <- 300 only
    // require the two paths to agree.
    struct Case {
        const char* type;
        Value value;
        std::string expected;  // empty: whatever the literal does
    } cases[] = {
        {"char(5)", Value("ab"), "ab   "},
        {"char(2)", Value("abc"), "refused: String or binary data would be truncated."},
        {"varchar(3)", Value("ab  "), "ab "},
        {"int", Value(""), "0"},
        {"int", Value(" 42 "), "42"},
        {"int", Value("BEN-1"), "refused: Conversion failed when converting the varchar value 'BEN-1' to data type int."},
        {"int", Value(7), "7"},
        {"tinyint", Value(300), ""},
        {"int", Value(), "NULL"},
        {"nvarchar(10)", Value("राम लाल"), "राम लाल"},
        {"varchar(5)", Value("it's"), "it's"},
        {"decimal(5,2)", Value(1.5), ""},
    };
    for (const auto& c : cases) {
        // Labels any failure with the column type and the value's text, since every case shares
        // one loop.
        SCOPED_TRACE(std::string(c.type) + " <- " + c.value.toText());
        createBoth(std::string("id int, v ") + c.type);
        // Prepared after createBoth in every round, because the table it names was just dropped
        // and made again.
        auto insert = server->prepare("insert into post.dbo.bound (id, v) values (1, ?)");
        std::string bound = outcome([&] { insert->execute({c.value}); }, "post.dbo.bound");
        // withLiterals replaces the placeholder with the value's literal text, giving the
        // statement the bound path is compared against.
        std::string literal = outcome(
            [&] { server->execute("insert into post.dbo.literal (id, v) values (1, " + withLiterals("?", {c.value}) + ")"); },
            "post.dbo.literal");
        // An empty expected skips this check, so only bound-versus-literal agreement is tested.
        if (!c.expected.empty()) {
            EXPECT_EQ(literal, c.expected) << "the literal itself";
        }
        EXPECT_EQ(bound, literal);
    }
}

// One prepared insert runs row after row. A refused row is reported with its values as literals.
// The same prepared statement keeps working after the table is dropped and made again with other
// column types.
TEST_F(PreparedStatementTest, RunsRowAfterRowFollowsATableMadeAgainAndNamesARefusedRowWithItsLiterals)
{
    createBoth("a int, b char(3)");
    auto insert = server->prepare("insert into post.dbo.bound (a, b) values (?, ?)");
    // execute returns the number of rows affected, one per row here.
    EXPECT_EQ(insert->execute({Value("1"), Value("x")}), 1);
    EXPECT_EQ(insert->execute({Value("2"), Value()}), 1);
    try {
        // The six characters do not fit char(3), so the server refuses the row.
        insert->execute({Value("3"), Value("long's")});
        FAIL() << "a value too long went in";
    } catch (const SqlError& refused) {
        // The text "3" is written quoted and the apostrophe is doubled, as a literal of each value
        // would be.
        EXPECT_EQ(refused.statement(), "insert into post.dbo.bound (a, b) values ('3', 'long''s')");
    }
    // Only rows 1 and 2 exist; the refused third row left nothing behind.
    auto rows = server->query("select a, b from post.dbo.bound order by a");
    // The value "x" comes back padded to the char(3) width.
    EXPECT_EQ(rows->value(1).toText(), "x  ");
    rows->next();
    EXPECT_TRUE(rows->value(1).isNull());
    rows->next();
    EXPECT_TRUE(rows->atEnd());

    // The new definition swaps the column types. The prepared statement must follow it: "7" goes
    // into varchar a, and "" into int b becomes 0.
    server->execute("drop table post.dbo.bound");
    server->execute("create table post.dbo.bound (a varchar(5), b int)");
    insert->execute({Value("7"), Value("")});
    EXPECT_EQ(server->query("select b from post.dbo.bound")->value(0).toText(), "0");
}

// The refused row's literal form, with the N prefix for text outside ASCII, becomes the
// connection's last statement.
TEST_F(PreparedStatementTest, ATrackedConnectionRemembersTheRefusedRowAsItsLastStatement)
{
    server->execute("create table post.dbo.t (a int)");
    // The fixture's server pointer is empty after this move; the tracked connection now owns the
    // server.
    store::TrackedConnection tracked(std::move(server));
    auto insert = tracked.prepare("insert into post.dbo.t (a) values (?)");
    insert->execute({Value("1")});
    // Text that is not a number cannot go into the int column, so execute throws.
    EXPECT_THROW(insert->execute({Value("राम")}), SqlError);
    EXPECT_EQ(tracked.lastStatement(), "insert into post.dbo.t (a) values (N'राम')");
}

// Through ODBC (SQLite's driver here) the values are bound to one prepared statement.
TEST_F(PreparedStatementTest, AnOdbcServerTakesBoundValuesAndNamesARefusedRowWithItsLiterals)
{
    // A separate database file in the same temporary directory, opened through the SQLite ODBC
    // driver.
    OdbcConnection odbc("Driver={SQLite3};Database=" + dir.file("odbc.db").string() + ";");
    odbc.execute("create table t (a integer, b varchar(20) not null, c real)");
    auto insert = odbc.prepare("insert into t (a, b, c) values (?, ?, ?)");

    // The apostrophe is bound as part of the value, and 1.5 goes into the real column.
    EXPECT_EQ(insert->execute({Value(7), Value("x'y"), Value(1.5)}), 1);
    EXPECT_EQ(insert->execute({Value(), Value("राम"), Value()}), 1);
    try {
        // NULL into b, declared NOT NULL, is refused; the message names every value, including the
        // NULLs, as literals.
        insert->execute({Value("3"), Value(), Value()});
        FAIL() << "a NULL went into a NOT NULL column";
    } catch (const SqlError& refused) {
        EXPECT_EQ(refused.statement(), "insert into t (a, b, c) values ('3', NULL, NULL)");
    }

    // Ordering by b puts "x'y" first and the non-ASCII text second; the refused row is absent.
    auto rows = odbc.query("select a, b, c from t order by b");
    ASSERT_FALSE(rows->atEnd());
    EXPECT_EQ(rows->value(0).toText(), "7");
    EXPECT_EQ(rows->value(1).toText(), "x'y");
    EXPECT_EQ(rows->value(2).toText(), "1.5");
    rows->next();
    EXPECT_TRUE(rows->value(0).isNull());
    EXPECT_EQ(rows->value(1).toText(), "राम");
    rows->next();
    EXPECT_TRUE(rows->atEnd());
}
