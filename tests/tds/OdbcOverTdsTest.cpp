// The program's ODBC client through FreeTDS against `pensora-cli serve`'s server: what a head
// office's installation does with every statement, value and result.
#include "ServeFixture.h"

#include "sql/AppLockStatements.h"
#include "sql/OdbcConnection.h"
#include "sql/SqlError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace pensora;
using sql::SqlError;
using sql::Value;

namespace {

class OdbcOverTds : public ::testing::Test {
protected:
    OdbcOverTds()
    {
        auto server = sql::EmbeddedServer::open(file);
        server->execute("CREATE DATABASE post");
    }

    std::unique_ptr<sql::OdbcConnection> connect() { return std::make_unique<sql::OdbcConnection>(serve.connectionString()); }

    // The values of a query's first column, as a result set gives them.
    static std::vector<Value> column(sql::Connection& connection, const std::string& query)
    {
        std::vector<Value> values;
        for (auto rows = connection.query(query); !rows->atEnd(); rows->next())
            values.push_back(rows->value(0));
        return values;
    }

    SqlError refusal(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const SqlError& error) {
            return error;
        }
        ADD_FAILURE() << "not refused";
        return SqlError("");
    }

    test::TempDir dir;
    std::filesystem::path file = dir.file("embedded-server.db");
    test::ServeFixture serve{file};
};

}  // namespace

// Each value goes in through FreeTDS and comes back through FreeTDS as the in-process server
// gives it to the program, NULL too.
TEST_F(OdbcOverTds, EveryColumnTypeCrossesUnchanged)
{
    struct Case {
        std::string type, literal;
    };
    const std::string longText(6000, 'x');
    const std::vector<Case> cases = {
        {"int", "-2147483648"},
        {"smallint", "-32768"},
        {"tinyint", "255"},
        {"bigint", "-1234567890123456"},
        {"bit", "1"},
        {"float", "0.1"},
        {"real", "1.5"},
        {"numeric(18,2)", "12345.67"},
        {"decimal(10,0)", "42"},
        {"char(5)", "'ab'"},
        {"varchar(20)", "'José Ñandú'"},
        {"nchar(4)", "N'अब'"},
        {"nvarchar(30)", "N'रामू देवी'"},
        {"varchar(7000)", "'" + longText + "'"},
        {"nvarchar(4000)", "N'" + longText.substr(0, 3999) + "अ'"},
        {"datetime", "'2024-03-05 13:45:10'"},
        {"smalldatetime", "'2024-03-05 13:45:00'"},
        {"date", "'2024-03-05'"},
    };
    auto client = connect();
    auto inProcess = sql::EmbeddedServer::open(file);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].type);
        std::string table = "post.dbo.kind" + std::to_string(i);
        client->execute("CREATE TABLE " + table + " (n int NULL, v " + cases[i].type + " NULL)");
        EXPECT_EQ(client->execute("INSERT INTO " + table + " (n, v) VALUES (1, " + cases[i].literal + ")"), 1);
        client->execute("INSERT INTO " + table + " (n, v) VALUES (2, NULL)");
        std::string query = "SELECT v FROM " + table + " ORDER BY n";
        auto expected = column(*inProcess, query);
        auto seen = column(*client, query);
        ASSERT_EQ(seen.size(), 2u);
        // A whole number may come as an integer on one path and a decimal on the other; what the
        // program reads of it is its text.
        EXPECT_EQ(seen[0].toText(), expected[0].toText());
        EXPECT_EQ(seen[0].type() == sql::ValueType::DateTime, expected[0].type() == sql::ValueType::DateTime);
        EXPECT_TRUE(seen[1].isNull());
    }
}

// A varchar holds the code page's characters: SQL Server keeps '?' for one it lacks, and so does
// what the server sends; the same text in nvarchar comes back whole.
TEST_F(OdbcOverTds, VarcharCarriesTheCodePageAndNvarcharUnicode)
{
    auto client = connect();
    client->execute("CREATE TABLE post.dbo.names (a varchar(20) NULL, b nvarchar(20) NULL)");
    client->execute("INSERT INTO post.dbo.names (a, b) VALUES (N'Ré अ', N'Ré अ')");
    auto rows = client->query("SELECT a, b FROM post.dbo.names");
    EXPECT_EQ(rows->value(0).toText(), "Ré ?");
    EXPECT_EQ(rows->value(1).toText(), "Ré अ");
}

TEST_F(OdbcOverTds, RowCountsFailuresAndTransactions)
{
    auto client = connect();
    client->execute("CREATE TABLE post.dbo.t (k int NOT NULL, v varchar(3) NULL)");
    EXPECT_EQ(client->execute("INSERT INTO post.dbo.t (k, v) SELECT 1, 'a' UNION ALL SELECT 2, 'b' UNION ALL SELECT 3, 'c'"), 3);
    EXPECT_EQ(client->execute("UPDATE post.dbo.t SET v = 'z' WHERE k >= 2"), 2);
    EXPECT_EQ(client->execute("DELETE FROM post.dbo.t WHERE k = 99"), 0);

    auto missing = refusal([&] { client->query("SELECT * FROM post.dbo.nothing"); });
    EXPECT_NE(missing.message().find("Invalid object name 'post.dbo.nothing'."), std::string::npos) << missing.message();
    EXPECT_EQ(missing.statement(), "SELECT * FROM post.dbo.nothing");

    {
        sql::Transaction transaction(*client);
        client->execute("INSERT INTO post.dbo.t (k, v) VALUES (4, 'd')");
    }  // rolled back
    {
        sql::Transaction transaction(*client);
        client->execute("INSERT INTO post.dbo.t (k, v) VALUES (5, 'e')");
        transaction.commit();
    }
    EXPECT_EQ(column(*client, "SELECT k FROM post.dbo.t ORDER BY k"), (std::vector<Value>{1, 2, 3, 5}));
    // The connection still works after a refusal inside a transaction.
    sql::Transaction transaction(*client);
    EXPECT_THROW(client->execute("INSERT INTO post.dbo.t (k, v) VALUES (6, 'long')"), SqlError);
    client->execute("INSERT INTO post.dbo.t (k, v) VALUES (7, 'g')");
    transaction.commit();
    EXPECT_EQ(column(*client, "SELECT COUNT(*) FROM post.dbo.t WHERE k > 5"), (std::vector<Value>{1}));
}

TEST_F(OdbcOverTds, APreparedInsertNamesItsRefusedRow)
{
    auto client = connect();
    client->execute("CREATE TABLE post.dbo.p (k int NULL, v varchar(3) NULL, w nvarchar(10) NULL)");
    auto insert = client->prepare("INSERT INTO post.dbo.p (k, v, w) VALUES (?, ?, ?)");
    EXPECT_EQ(insert->execute({1, "abc", "अब"}), 1);
    EXPECT_EQ(insert->execute({Value(), "it'", 2.5}), 1);
    auto refused = refusal([&] { insert->execute({3, "toolong", "x"}); });
    EXPECT_NE(refused.message().find("String or binary data would be truncated."), std::string::npos)
        << refused.message();
    EXPECT_NE(refused.statement().find("'toolong'"), std::string::npos) << refused.statement();
    auto rows = client->query("SELECT k, v, w FROM post.dbo.p ORDER BY v");
    EXPECT_EQ(rows->value(1).toText(), "abc");
    EXPECT_EQ(rows->value(2).toText(), "अब");
    rows->next();
    EXPECT_TRUE(rows->value(0).isNull());
    EXPECT_EQ(rows->value(1).toText(), "it'");
    EXPECT_EQ(rows->value(2).toText(), "2.5");
    rows->next();
    EXPECT_TRUE(rows->atEnd());
}

TEST_F(OdbcOverTds, TheApplicationLockBelongsToOneSessionUntilItEnds)
{
    auto first = connect();
    auto second = connect();
    auto status = [](sql::Connection& connection) {
        return connection.query(sql::AppLockStatements::acquire("PensoraRun"))->value(0).toInteger().value_or(-99);
    };
    EXPECT_EQ(status(*first), sql::AppLockStatements::Granted);
    EXPECT_EQ(status(*second), sql::AppLockStatements::TimedOut);
    first.reset();
    // The first session ends when the server has read its logout; the lock goes with it.
    long long got = sql::AppLockStatements::TimedOut;
    for (int attempt = 0; attempt < 100 && got != sql::AppLockStatements::Granted; ++attempt) {
        got = status(*second);
        if (got != sql::AppLockStatements::Granted)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(got, sql::AppLockStatements::Granted);
}

TEST_F(OdbcOverTds, AWrongPasswordIsRefusedAsSqlServerRefusesIt)
{
    auto refused = refusal([&] { sql::OdbcConnection client(serve.connectionString("wrong")); });
    EXPECT_NE(refused.message().find("Login failed for user 'sa'."), std::string::npos) << refused.message();
    EXPECT_EQ(refused.message().find("wrong"), std::string::npos);
}
