// The ODBC client against a real driver: SQLite's ODBC driver ("SQLite3" in odbcinst.ini) on a
// temporary database file.
#include "sql/OdbcConnection.h"
#include "sql/SqlError.h"
#include "store/ConnectionString.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace pensora;
using sql::DateTime;
using sql::OdbcConnection;
using sql::SqlError;
using sql::Value;
using sql::ValueType;

namespace {

std::string sqliteConnectionString(const std::filesystem::path& file, const std::string& extra = {})
{
    return "Driver={SQLite3};Database=" + file.string() + ";" + extra;
}

class OdbcConnectionTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path file = dir.file("server.db");
};

SqlError connectionFailure(const std::string& connectionString)
{
    try {
        OdbcConnection connection(connectionString);
    } catch (const SqlError& error) {
        return error;
    }
    ADD_FAILURE() << "the connection opened";
    return SqlError("");
}

}  // namespace

TEST(BraceQuoted, QuotesOnlyValuesThatWouldBreakTheString)
{
    struct Case {
        std::string value, expected;
    };
    for (const auto& [value, expected] : std::vector<Case>{
             {"SERVER01", "SERVER01"},
             {"pa ss", "pa ss"},
             {"", ""},
             {"a;b", "{a;b}"},
             {"pa=ss", "{pa=ss}"},
             {" pass ", "{ pass }"},
             {"{", "{{}"},
             {"p;w{d", "{p;w{d}"},
         })
        EXPECT_EQ(sql::braceQuoted(value), expected) << value;
    for (const char* value : {"x}y", "}", "k};uid=x;server=127.0.0.1,14340;pwd={z"}) {
        try {
            sql::braceQuoted(value, "The password");
            ADD_FAILURE() << value;
        } catch (const SqlError& error) {
            EXPECT_EQ(error.message(), "The password holds '}', which the SQL Server driver cannot take in a login "
                                       "without changing it; change it on the server to one without '}'.");
        }
    }
}

// What FreeTDS really sends: a TDS listener on a loopback port records the login and refuses it.
TEST(FreeTdsLogin, ThePasswordAndServerReachTheDriverUnchangedAndAddNoAttribute)
{
    test::TempDir dir;
    const std::string seen = dir.file("login.txt").string();
    for (const std::string password : {"plain", "k;uid=x;server=127.0.0.1,1;pwd={z", "a=b{c; d"}) {
        SCOPED_TRACE(password);
        std::string command = "python3 " + std::string(PENSORA_TEST_DATA) + "/tds-login-listener.py " + seen;
        FILE* listener = popen(command.c_str(), "r");
        ASSERT_NE(listener, nullptr);
        char port[16] = {};
        ASSERT_NE(fgets(port, sizeof port, listener), nullptr);
        std::string server = "127.0.0.1," + std::string(port, std::strlen(port) - 1);
        EXPECT_THROW(OdbcConnection connection(store::connectionString(server, password)), SqlError);
        pclose(listener);
        EXPECT_EQ(test::readFile(seen), "sa\n" + password + "\n127.0.0.1\n");
    }
    // The driver would end the password at its '}' and read the rest as attributes of its own.
    try {
        OdbcConnection connection(store::connectionString("127.0.0.1,1", "k};uid=x;server=127.0.0.1,14340;pwd={z"));
        ADD_FAILURE() << "connected";
    } catch (const SqlError& error) {
        EXPECT_TRUE(error.message().starts_with("The password holds '}'")) << error.message();
    }
}

TEST_F(OdbcConnectionTest, EveryValueTypeMakesTheRoundTrip)
{
    OdbcConnection connection(sqliteConnectionString(file));
    connection.execute("create table t (id integer, amount double, name varchar(50), opened datetime, note varchar(10))");
    EXPECT_EQ(connection.execute("insert into t values (42, 1234.5, 'ਅੰਮ੍ਰਿਤਸਰ Dévi ₹ 🙏', '2026-12-05 10:30:15', NULL)"), 1);
    EXPECT_EQ(connection.execute("insert into t values (-7, 0.1, 'D''Souza Nagar', '2001-01-31', 'x')"), 1);

    auto rows = connection.query("select id, amount, name, opened, note from t order by id desc");
    ASSERT_FALSE(rows->empty());
    ASSERT_EQ(rows->columns().size(), 5u);
    EXPECT_EQ(rows->columns()[0].name, "id");
    EXPECT_EQ(rows->columns()[0].type, ValueType::Integer);
    EXPECT_EQ(rows->columns()[1].type, ValueType::Decimal);
    EXPECT_EQ(rows->columns()[2].type, ValueType::Text);
    EXPECT_EQ(rows->columns()[3].type, ValueType::DateTime);

    EXPECT_EQ(rows->value(0), Value(42));
    EXPECT_EQ(rows->value(1), Value(1234.5));
    EXPECT_EQ(rows->value(2), Value("ਅੰਮ੍ਰਿਤਸਰ Dévi ₹ 🙏"));
    EXPECT_EQ(rows->value(3), Value(DateTime{2026, 12, 5, 10, 30, 15}));
    EXPECT_TRUE(rows->value("NOTE").isNull());

    rows->next();
    ASSERT_FALSE(rows->atEnd());
    EXPECT_EQ(rows->value("id"), Value(-7));
    EXPECT_EQ(rows->value("amount"), Value(0.1));
    EXPECT_EQ(rows->value("name"), Value("D'Souza Nagar"));
    EXPECT_EQ(rows->value("opened"), Value(DateTime{2001, 1, 31}));
    EXPECT_EQ(rows->value("note"), Value("x"));

    rows->next();
    EXPECT_TRUE(rows->atEnd());
    EXPECT_THROW(rows->value(0), SqlError);
}

TEST_F(OdbcConnectionTest, LongTextIsReadWhole)
{
    OdbcConnection connection(sqliteConnectionString(file));
    connection.execute("create table t (body text)");
    std::string body;
    for (int i = 0; i < 3000; ++i)
        body += "ñ" + std::to_string(i);
    connection.execute("insert into t values ('" + body + "')");
    auto rows = connection.query("select body from t");
    EXPECT_EQ(rows->value(0), Value(body));
}

TEST_F(OdbcConnectionTest, ActionStatementsReportRowsAffectedAndEmptyResultsAreEmpty)
{
    OdbcConnection connection(sqliteConnectionString(file));
    connection.execute("create table t (id integer)");
    connection.execute("insert into t values (1)");
    connection.execute("insert into t values (2)");
    connection.execute("insert into t values (3)");
    EXPECT_EQ(connection.execute("update t set id = id + 10 where id >= 2"), 2);
    EXPECT_EQ(connection.execute("delete from t where id = 99"), 0);

    auto none = connection.query("select id from t where id > 100");
    EXPECT_TRUE(none->empty());
    EXPECT_TRUE(none->atEnd());
    EXPECT_EQ(none->columns().size(), 1u);
}

TEST_F(OdbcConnectionTest, AFailingStatementCarriesTheDriversMessageAndTheStatement)
{
    OdbcConnection connection(sqliteConnectionString(file));
    const std::string statement = "select pocode from post_dcl_poinfo";
    try {
        connection.query(statement);
        FAIL() << "the statement ran";
    } catch (const SqlError& error) {
        EXPECT_NE(error.message().find("no such table: post_dcl_poinfo"), std::string::npos) << error.message();
        EXPECT_EQ(error.statement(), statement);
    }
    // The connection stays usable after a failure.
    EXPECT_EQ(connection.query("select 1")->value(0), Value(1));
}

TEST_F(OdbcConnectionTest, TransactionsCommitOrRollBack)
{
    OdbcConnection connection(sqliteConnectionString(file));
    connection.execute("create table t (id integer)");
    {
        sql::Transaction transaction(connection);
        connection.execute("insert into t values (1)");
    }
    {
        sql::Transaction transaction(connection);
        connection.execute("insert into t values (2)");
        transaction.commit();
    }
    connection.execute("insert into t values (3)");  // autocommit again after the transaction

    OdbcConnection other(sqliteConnectionString(file));
    auto rows = other.query("select id from t order by id");
    std::vector<Value> seen;
    for (; !rows->atEnd(); rows->next())
        seen.push_back(rows->value(0));
    EXPECT_EQ(seen, (std::vector<Value>{2, 3}));
}

TEST_F(OdbcConnectionTest, AConnectionThatCannotOpenNeverShowsThePassword)
{
    const std::string password = "Se;cr3t{Pw";
    for (const std::string& connectionString : {
             "uid=sa;pwd=" + sql::braceQuoted(password) + ";server=NOWHERE;driver={No Such Driver};database=master;",
             sqliteConnectionString(dir.file("missing-folder/server.db"), "pwd=" + sql::braceQuoted(password) + ";"),
         }) {
        SqlError error = connectionFailure(connectionString);
        EXPECT_FALSE(error.message().empty());
        EXPECT_EQ(error.message().find("Se;cr3t"), std::string::npos) << error.message();
        EXPECT_EQ(error.message().find(connectionString), std::string::npos) << error.message();
        EXPECT_TRUE(error.statement().empty());
    }
}

// The savings-bank connection string ends with "dsn=’’;" after its driver: ODBC ignores a DSN
// that follows a DRIVER, but FreeTDS would refuse the string unless it never sees that DSN.
TEST_F(OdbcConnectionTest, AnEmptyDsnAfterTheDriverIsIgnored)
{
    OdbcConnection sqlite(sqliteConnectionString(file, "dsn=\u2019\u2019;"));
    EXPECT_EQ(sqlite.query("select 1")->value(0), Value(1));

    SqlError error = connectionFailure("uid=sa;pwd={Nodal;Pw1};server=127.0.0.1;driver={SQL Server};database=master;dsn=\u2019\u2019;");
    EXPECT_NE(error.message().find("Unable to connect"), std::string::npos) << error.message();
    EXPECT_EQ(error.message().find("DSN"), std::string::npos) << error.message();
    EXPECT_EQ(error.message().find("Nodal;Pw1"), std::string::npos) << error.message();
}

TEST_F(OdbcConnectionTest, APasswordThatADiagnosticEchoesIsMaskedButWordsAreNotCut)
{
    // The driver manager names the driver it could not load: here that name is the password.
    SqlError echoed = connectionFailure("driver={Pw;Secret9};pwd={Pw;Secret9};");
    EXPECT_EQ(echoed.message().find("Secret9"), std::string::npos) << echoed.message();
    EXPECT_NE(echoed.message().find("'********'"), std::string::npos) << echoed.message();

    SqlError plain = connectionFailure("driver={No Such Driver};pwd=o;");
    EXPECT_NE(plain.message().find("file not found"), std::string::npos) << plain.message();
}

TEST_F(OdbcConnectionTest, TheTraceHoldsTheStatementsAsSentAndNoPassword)
{
    auto trace = dir.file("trace.txt");
    setenv("PENSORA_SQL_TRACE", trace.c_str(), 1);
    const std::vector<std::string> statements = {
        "create table t (name varchar(30))",
        "insert into t values ('D''Souza  Nagar  ')",
        "  select name from t where name like 'D%'",
    };
    {
        OdbcConnection connection(sqliteConnectionString(file, "uid=sa;pwd=TracePw9;"));
        connection.execute(statements[0]);
        connection.execute(statements[1]);
        connection.query(statements[2]);
        EXPECT_THROW(connection.execute("select * from nowhere"), SqlError);
    }
    unsetenv("PENSORA_SQL_TRACE");

    std::string expected;
    for (const auto& statement : statements)
        expected += statement + "\n";
    expected += "select * from nowhere\n";
    std::string written = test::readFile(trace);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written.find("TracePw9"), std::string::npos);
}
