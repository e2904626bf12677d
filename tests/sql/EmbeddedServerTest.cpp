#include "sql/EmbeddedServer.h"
#include "sql/SqlError.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace pensora::sql;

namespace {

class EmbeddedServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = EmbeddedServer::open(dir.file("embedded-server.db"));
        server->execute("CREATE DATABASE post");
    }

    // The first column of every row, as text.
    std::vector<std::string> column(const std::string& statement)
    {
        std::vector<std::string> values;
        for (auto rows = server->query(statement); !rows->atEnd(); rows->next())
            values.push_back(rows->value(0).toText());
        return values;
    }

    Value single(const std::string& statement)
    {
        auto rows = server->query(statement);
        EXPECT_FALSE(rows->empty()) << statement;
        return rows->empty() ? Value() : rows->value(0);
    }

    std::string errorOf(const std::string& statement)
    {
        try {
            server->execute(statement);
        } catch (const SqlError& error) {
            EXPECT_EQ(error.statement(), statement);
            return error.message();
        }
        return "(no error)";
    }

    pensora::test::TempDir dir;
    std::unique_ptr<EmbeddedServer> server;
};

TEST_F(EmbeddedServerTest, CreatesDatabasesListedInSysdatabases)
{
    EXPECT_EQ(column("SELECT name FROM Master.Dbo.sysdatabases where name='post'"), std::vector<std::string>{"post"});
    EXPECT_TRUE(server->query("SELECT * FROM sysdatabases WHERE name = 'so1' ")->empty());
    server->execute("create database so1");
    EXPECT_FALSE(server->query("SELECT * FROM sysdatabases WHERE name = 'SO1' ")->empty());
    EXPECT_EQ(errorOf("CREATE DATABASE so1"), "Database 'so1' already exists. Choose a different database name.");
    server->execute("DROP DATABASE so1");
    EXPECT_TRUE(server->query("SELECT * FROM sysdatabases WHERE name = 'so1' ")->empty());
}

TEST_F(EmbeddedServerTest, ServerSurvivesReopening)
{
    server->execute("CREATE TABLE post.[dbo].[POs]( [PoCode] [varchar](20) NULL,[Poname] [varchar](30) NULL) ON [PRIMARY]");
    server->execute("insert into post.dbo.pos values('X1','Town SO')");
    server.reset();
    server = EmbeddedServer::open(dir.file("embedded-server.db"));
    EXPECT_EQ(column("select poname from post.dbo.POs"), std::vector<std::string>{"Town SO"});
}

TEST_F(EmbeddedServerTest, BracketedCreateTableAndTypedValues)
{
    server->execute("CREATE TABLE [POST].[dbo].[State_master]( [ben_unique_id] [int] NOT NULL, [ho_name] [char](20) "
                    "NULL, [Pension_code] [tinyint] NULL, [AC_Opened_Date] [datetime] NULL, [Gender] [varchar](10) "
                    "NULL, CONSTRAINT [PK_State_master] PRIMARY KEY CLUSTERED ( [ben_unique_id] ASC )WITH "
                    "(PAD_INDEX  = OFF, IGNORE_DUP_KEY = OFF) ON [PRIMARY]) ON [PRIMARY]");
    server->execute("insert into post.dbo.state_master values ('00123', 'Town HO', '', '12/05/2026', 'M')");
    auto rows = server->query("select * from post.dbo.STATE_MASTER");
    ASSERT_FALSE(rows->empty());
    EXPECT_EQ(rows->columns()[0].type, ValueType::Integer);
    EXPECT_EQ(rows->columns()[1].type, ValueType::Text);
    EXPECT_EQ(rows->columns()[3].type, ValueType::DateTime);
    EXPECT_EQ(rows->value("ben_unique_id"), Value(123));
    EXPECT_EQ(rows->value("ho_name").toText(), "Town HO             ");
    EXPECT_EQ(rows->value("Pension_code"), Value(0));
    EXPECT_EQ(rows->value("AC_Opened_Date"), Value(DateTime{2026, 12, 5}));
    EXPECT_EQ(errorOf("insert into post.dbo.state_master values (123, 'x', 1, '2026-12-05', 'M')"),
              "Violation of PRIMARY KEY constraint 'PK_State_master'. Cannot insert duplicate key in object "
              "'dbo.State_master'. The statement has been terminated.");
}

TEST_F(EmbeddedServerTest, ConversionsIntoColumnsFailAsSqlServerDoes)
{
    server->execute("CREATE TABLE post.dbo.t ([v] [varchar](5) NULL, [n] [int] NULL, [d] [datetime] NULL)");
    EXPECT_EQ(errorOf("insert into post.dbo.t (v) values ('abcdef')"), "String or binary data would be truncated.");
    server->execute("insert into post.dbo.t (v) values ('abc     ')");  // blanks beyond the width are cut
    EXPECT_EQ(column("select v from post.dbo.t"), std::vector<std::string>{"abc  "});
    EXPECT_EQ(errorOf("insert into post.dbo.t (n) values ('x')"),
              "Conversion failed when converting the varchar value 'x' to data type int.");
    EXPECT_EQ(errorOf("insert into post.dbo.t (d) values ('31/31/2026')"),
              "Conversion failed when converting date and/or time from character string.");
    server->execute("insert into post.dbo.t (n, d) values ('', '2026-12-05 10:11:12')");
    EXPECT_EQ(column("select count(*) from post.dbo.t where n = 0"), std::vector<std::string>{"1"});
    EXPECT_EQ(single("select d from post.dbo.t where n = 0"), Value(DateTime{2026, 12, 5, 10, 11, 12}));
}

TEST_F(EmbeddedServerTest, TextComparisonIgnoresCaseAndTrailingBlanks)
{
    server->execute("CREATE TABLE post.[dbo].[POs]( [PoCode] [varchar](20) NULL,[Poname] [varchar](30) NULL, [allow] [int] NULL)");
    server->execute("insert into post.dbo.pos values('A', 'name', 0)");
    server->execute("insert into post.dbo.pos values('B', 'Town SO', 0)");
    server->execute("insert into post.dbo.pos values('C', 'TOWN SO ', 0)");
    EXPECT_EQ(server->execute("update post.dbo.pos set allow =  1, pocode  = 'X' where poname = 'NAME   '"), 1);
    EXPECT_EQ(column("select pocode from post.dbo.pos where allow = 1"), std::vector<std::string>{"X"});
    EXPECT_EQ(column("select poname,COUNT(poname) as cou  from post.dbo.POs group by Poname having count(poname) > 1").size(), 1u);
    EXPECT_EQ(column("select pocode from post.dbo.pos where poname in ('town so') order by pocode"),
              (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(column("select distinct poname from post.dbo.pos where poname like 'TOWN%'").size(), 1u);
}

TEST_F(EmbeddedServerTest, UnknownObjectsUseSqlServerWording)
{
    EXPECT_EQ(errorOf("select acctno from x.dcl.indexreg"), "Invalid object name 'x.dcl.indexreg'.");
    server->execute("CREATE TABLE post.dbo.t ([v] [varchar](5) NULL)");
    EXPECT_EQ(errorOf("select x from post.dbo.t"), "Invalid column name 'x'.");
    EXPECT_EQ(errorOf("update post.dbo.t set x = 1"), "Invalid column name 'x'.");
    EXPECT_EQ(errorOf("insert into post.dbo.t (x) values (1)"), "Invalid column name 'x'.");
    EXPECT_EQ(errorOf("insert into nowhere.dbo.t values (1)"), "Invalid object name 'nowhere.dbo.t'.");
}

TEST_F(EmbeddedServerTest, FailingStatementChangesNothing)
{
    server->execute("CREATE TABLE post.dbo.t ([v] [varchar](5) NULL)");
    server->execute("CREATE TABLE post.dbo.s ([v] [varchar](10) NULL)");
    server->execute("insert into post.dbo.s values ('ok'), ('too long!!')");
    EXPECT_EQ(errorOf("insert into post.dbo.t select v from post.dbo.s"), "String or binary data would be truncated.");
    EXPECT_TRUE(server->query("select * from post.dbo.t")->empty());
    EXPECT_NE(errorOf("EXEC sp_configure 'show advanced options', 1").find("EXEC sp_configure"), std::string::npos);
}

}  // namespace
