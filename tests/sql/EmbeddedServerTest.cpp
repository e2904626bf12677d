#include "sql/ColumnType.h"
#include "sql/EmbeddedServer.h"
#include "sql/EmbeddedServerFile.h"
#include "sql/SqlError.h"
#include "sql/ValueConversion.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// A report opening the server while a run's transaction holds the write lock reads at once,
// seeing the rows as they were before the transaction.
TEST_F(EmbeddedServerTest, OpeningAndReadingNeverWaitForAWriter)
{
    server->execute("CREATE TABLE post.dbo.t (v int NULL)");
    server->execute("insert into post.dbo.t values (1)");
    server->beginTransaction();
    server->execute("insert into post.dbo.t values (2)");

    auto reader = EmbeddedServer::open(dir.file("embedded-server.db"));
    auto count = reader->query("select count(*) from post.dbo.t");
    EXPECT_EQ(count->value(size_t{0}).toInteger(), 1);
    server->rollback();
}

TEST_F(EmbeddedServerTest, FileThatIsNoServerIsRefused)
{
    pensora::test::writeFile(dir.file("notes.txt"), std::string(4096, 'x'));
    try {
        EmbeddedServer::open(dir.file("notes.txt"));
        ADD_FAILURE() << "opened";
    } catch (const SqlError& error) {
        EXPECT_EQ(error.message().rfind("Cannot open the embedded server file ", 0), 0u) << error.message();
    }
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
              "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.");
    EXPECT_EQ(errorOf("insert into post.dbo.t (d) values ('31/31/2026 noon')"),
              "Conversion failed when converting date and/or time from character string.");
    server->execute("insert into post.dbo.t (n, d) values ('', '2026-12-05 10:11:12')");
    EXPECT_EQ(column("select count(*) from post.dbo.t where n = 0"), std::vector<std::string>{"1"});
    EXPECT_EQ(single("select d from post.dbo.t where n = 0"), Value(DateTime{2026, 12, 5, 10, 11, 12}));
}

// Rows copied by INSERT ... SELECT are converted row by row inside the server; each must land, or
// be refused, exactly as the same value converted alone.
TEST_F(EmbeddedServerTest, CopiedRowsConvertAsSingleValuesDo)
{
    const std::string e = "\xC3\xA9";  // é, two bytes
    const std::vector<std::string> texts = {"", "ab", "abc", "abc  ", "abcd", e, e + e, " 42 ", "+7", "-0", "1 2",
                                            "-", "300", "12345678901", "1234567890123456789", "0042"};
    server->execute("CREATE TABLE post.dbo.s ([v] [varchar](30) NULL)");
    for (const char* type : {"char(2)", "char(3)", "varchar(3)", "nvarchar(3)", "int", "tinyint", "bigint"}) {
        server->execute(std::string("CREATE TABLE post.dbo.t ([v] ") + type + " NULL)");
        for (const auto& text : texts) {
            SCOPED_TRACE(std::string(type) + " <- '" + text + "'");
            server->execute("delete from post.dbo.s");
            server->execute("insert into post.dbo.s values ('" + text + "')");
            ValueConversion::Input input;
            input.kind = ValueConversion::Kind::Text;
            input.text = text;
            auto alone = ValueConversion::into(*ColumnType::fromDeclaration(type), input);
            // The column's value, and the same text as a literal of the query (converted before
            // the copy starts, but refused only when a row is copied). A literal beyond ASCII is
            // written as the server is sent one.
            bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
            const std::string literal = (ascii ? "'" : "N'") + text + "'";
            for (const std::string& source : {std::string("v"), literal + " as v"}) {
                std::string copied = errorOf("insert into post.dbo.t select " + source + " from post.dbo.s");
                if (!alone.ok()) {
                    EXPECT_EQ(copied, alone.error) << source;
                    continue;
                }
                EXPECT_EQ(copied, "(no error)") << source;
                Value stored = single("select v from post.dbo.t");
                if (alone.kind == ValueConversion::Kind::Integer)
                    EXPECT_EQ(stored, Value(static_cast<std::int64_t>(alone.integer))) << source;
                else
                    EXPECT_EQ(stored.toText(), std::string(alone.textValue())) << source;
                server->execute("delete from post.dbo.t");
            }
            if (!alone.ok()) {
                EXPECT_EQ(errorOf("insert into post.dbo.t select " + literal + " from post.dbo.s where 1 = 0"),
                          "(no error)");
            }
        }
        server->execute("DROP TABLE post.dbo.t");
    }
}

TEST_F(EmbeddedServerTest, LikeTakesEachRowsOwnPattern)
{
    server->execute("CREATE TABLE post.dbo.p ([id] [int] NULL, [v] [varchar](10) NULL, [p] [varchar](10) NULL)");
    server->execute("insert into post.dbo.p values (1, 'ab1', '%[0-9]'), (2, 'abc', '%[0-9]'), (3, 'x', 'x%'), "
                    "(4, 'y', 'x%'), (5, 'AB', 'a_'), (6, 'ab ', 'ab'), (7, N'äb', '_b'), (8, N'äb', N'[ä]b'), "
                    "(9, N'äb', '__b')");
    EXPECT_EQ(column("select id from post.dbo.p where v like p order by id"),
              (std::vector<std::string>{"1", "3", "5", "6", "7", "8"}))
        << "a character outside ASCII is one character, whether the pattern is ASCII or not";
    EXPECT_EQ(column("select id from post.dbo.p where v like 'a%' order by id"), (std::vector<std::string>{"1", "2", "5", "6"}));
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

// Texts longer than a machine word are compared a word at a time: a difference of case inside a
// word, or past it, must order them as the byte-by-byte comparison does.
TEST_F(EmbeddedServerTest, LongTextsCompareIgnoringCaseAcrossWords)
{
    server->execute("CREATE TABLE post.dbo.w ([id] [int] NULL, [v] [varchar](20) NULL)");
    server->execute("insert into post.dbo.w values (1, 'accountB'), (2, 'ACCOUNT-0002'), (3, 'account-00010'), "
                    "(4, 'ACCOUNT-0001'), (5, 'Account-0001  '), (6, 'ACCOUNTa'), (7, 'abcdefghZ'), (8, 'ABCDEFGHy'), "
                    "(9, 'zzzzzzza'), (10, 'ZZZZZZYb')");
    EXPECT_EQ(column("select id from post.dbo.w order by v, id"),
              (std::vector<std::string>{"8", "7", "4", "5", "3", "2", "6", "1", "10", "9"}));
    EXPECT_EQ(column("select id from post.dbo.w where v = 'aCCOUNT-00010'"), std::vector<std::string>{"3"});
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

TEST_F(EmbeddedServerTest, PensionIdCheckUsesCharacterClassesAndLen)
{
    server->execute("CREATE TABLE post.dcl.nregs_jobcard_acctno ([acctno] [varchar](20) NULL, [jobcardno] [varchar](30) NULL)");
    server->execute("insert into post.dcl.nregs_jobcard_acctno values ('1', '12A4'), ('2', '12345678901'), "
                    "('3', '1234567890 '), ('4', '0042'), ('5', '12 4')");
    EXPECT_EQ(column("select acctno from post.dcl.nregs_jobcard_acctno where jobcardno  like '%[^0-9]%'or "
                     "LEN(rtrim(jobcardno)) >10 order by acctno"),
              (std::vector<std::string>{"1", "2", "5"}));
    EXPECT_EQ(column("select acctno from post.dcl.nregs_jobcard_acctno where jobcardno like '[0-9][0-9]%' and "
                     "jobcardno not like '%[a-z]%' and len(jobcardno) = 10"),
              std::vector<std::string>{"3"});
    EXPECT_EQ(single("select LEN('ab  ')"), Value(2));
}

TEST_F(EmbeddedServerTest, ConvertAndFunctions)
{
    server->execute("CREATE TABLE post.dcl.indexreg ([acctno] [varchar](20) NULL, [opendate] [datetime] NULL, [aadharid] [varchar](12) NULL)");
    server->execute("insert into post.dcl.indexreg values ('1', '2026-12-05', NULL)");
    EXPECT_EQ(single("select convert(varchar(10),opendate,103) as opendate from post.dcl.indexreg"), Value("05/12/2026"));
    EXPECT_EQ(single("select ISNULL(aadharid,'') from post.dcl.indexreg"), Value(""));
    EXPECT_EQ(single("SELECT SERVERPROPERTY('productversion')"), Value("15.0.2000.5"));
    EXPECT_EQ(single("select cast('0042' as int)"), Value(42));
    EXPECT_EQ(single("select top 1 acctno from post.dcl.indexreg order by acctno"), Value("1"));
    EXPECT_EQ(single("select 'A/c ' + acctno + ' opened ' + convert(varchar(10),opendate,103) from post.dcl.indexreg"),
              Value("A/c 1 opened 05/12/2026"));
    EXPECT_EQ(single("select '2' + 3"), Value(5));
}

TEST_F(EmbeddedServerTest, AlterColumnKeepsRowsAndReportsTheNewType)
{
    server->execute("CREATE TABLE post.[dbo].[State_temp]( [District] [nvarchar](50) NULL, [Gender] [char](1) NULL, "
                    "[MONTH_OF_ENR] [varchar](4) NULL) ON [PRIMARY]");
    server->execute("insert into post.dbo.state_temp values ('Guntur', 'F', '12')");
    server->execute("create index ix_district on post.dbo.state_temp (district)");
    const std::string check = " select 1 from post.INFORMATION_SCHEMA.COLUMNS where TABLE_NAME ='state_temp' and "
                              "COLUMN_NAME = 'Gender' and DATA_TYPE = 'char' ";
    EXPECT_FALSE(server->query(check)->empty());
    server->execute("ALTER TABLE [post].[dbo].[state_temp] ALTER COLUMN [gender] [varchar](10)  NULL");
    EXPECT_TRUE(server->query(check)->empty());
    EXPECT_EQ(single("select DATA_TYPE from post.INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = 'State_temp' and "
                     "COLUMN_NAME = 'gender'"),
              Value("varchar"));
    EXPECT_EQ(single("select COLUMN_NAME from post.INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = 'State_temp' and "
                     "ORDINAL_POSITION = 2"),
              Value("Gender"));
    EXPECT_EQ(column("select gender from post.dbo.state_temp"), std::vector<std::string>{"F"});
    server->execute("update post.dbo.state_temp set gender = 'Female'");
    EXPECT_FALSE(server->query("select * from post.dbo.sysindexes where name = 'ix_district'")->empty());
    // Narrowing below the longest value fails and leaves the table as it was.
    EXPECT_EQ(errorOf("ALTER TABLE [post].[dbo].[state_temp] ALTER COLUMN [gender] [varchar](2)  NULL"),
              "String or binary data would be truncated.");
    EXPECT_EQ(column("select gender from post.dbo.state_temp"), std::vector<std::string>{"Female"});
    EXPECT_EQ(single("select CHARACTER_MAXIMUM_LENGTH from post.INFORMATION_SCHEMA.COLUMNS where "
                     "COLUMN_NAME = 'gender'"),
              Value(10));
}

TEST_F(EmbeddedServerTest, IndexNamesAreKeptPerTable)
{
    server->execute("create database so1");
    server->execute("CREATE TABLE so1.dcl.indexreg ([acctno] [varchar](20) NULL)");
    server->execute("CREATE TABLE post.dcl.indexreg ([acctno] [varchar](20) NULL)");
    const std::string check = "select * from so1.dbo.sysindexes  where id = (select id from so1.dbo.sysobjects "
                              "where name = 'indexreg') and name = 'pk_ledger'";
    EXPECT_TRUE(server->query(check)->empty());
    server->execute("create index pk_ledger on so1.dcl.indexreg (acctno)");
    EXPECT_FALSE(server->query(check)->empty());
    EXPECT_TRUE(server->query("select * from post.dbo.sysindexes  where id = (select id from post.dbo.sysobjects "
                              "where name = 'indexreg') and name = 'pk_ledger'")
                    ->empty());
    server->execute("create index pk_ledger on post.dcl.indexreg (acctno)");  // the same name on another table
    EXPECT_EQ(errorOf("create index pk_ledger on so1.dcl.indexreg (acctno)"),
              "The operation failed because an index or statistics with name 'pk_ledger' already exists on table "
              "'dcl.indexreg'.");
    EXPECT_EQ(errorOf("create index pk_ledger on x.dcl.indexreg (acctno)"),
              "Cannot find the object \"x.dcl.indexreg\" because it does not exist or you do not have permissions.");
}

TEST_F(EmbeddedServerTest, IndexesDropAndColumnsAdd)
{
    server->execute("CREATE TABLE post.dcl.indexreg ([acctno] [varchar](20) NOT NULL, CONSTRAINT [PK_indexreg] "
                    "PRIMARY KEY CLUSTERED ([acctno] ASC))");
    server->execute("create index pk_ledger on post.dcl.indexreg (acctno)");
    server->execute("DROP INDEX pk_ledger ON post.dcl.indexreg");
    EXPECT_TRUE(server->query("select * from post.dbo.sysindexes where name = 'pk_ledger'")->empty());
    EXPECT_EQ(single("select name from post.dbo.sysindexes"), Value("PK_indexreg"));
    server->execute("create unique index ux on post.dcl.indexreg (acctno)");
    server->execute("DROP INDEX post.dcl.indexreg.ux");
    EXPECT_EQ(errorOf("DROP INDEX post.dcl.indexreg.ux"),
              "Cannot drop the index 'post.dcl.indexreg.ux', because it does not exist or you do not have permission.");
    server->execute("ALTER TABLE post.dcl.indexreg ADD [aadharid] [varchar](12) NULL, [opendate] [datetime] NULL");
    server->execute("insert into post.dcl.indexreg values ('1', '123456789012', '2026-12-05')");
    EXPECT_EQ(single("select opendate from post.dcl.indexreg"), Value(DateTime{2026, 12, 5}));
    EXPECT_EQ(errorOf("insert into post.dcl.indexreg values ('1', NULL, NULL)"),
              "Violation of PRIMARY KEY constraint 'PK_indexreg'. Cannot insert duplicate key in object "
              "'dcl.indexreg'. The statement has been terminated.");
    EXPECT_EQ(errorOf("insert into post.dcl.indexreg values (NULL, NULL, NULL)"),
              "Cannot insert the value NULL into column 'acctno', table 'post.dcl.indexreg'; column does not allow "
              "nulls. The statement has been terminated.");
}

TEST_F(EmbeddedServerTest, NotInWithNullIsNeverTrue)
{
    server->execute("CREATE TABLE post.dbo.a ([v] [int] NULL)");
    server->execute("CREATE TABLE post.dbo.b ([v] [varchar](10) NULL)");
    server->execute("insert into post.dbo.a values (1)");
    server->execute("insert into post.dbo.a values (2)");
    server->execute("insert into post.dbo.b values ('1')");
    EXPECT_EQ(column("select v from post.dbo.a where v not in (select v from post.dbo.b)"), std::vector<std::string>{"2"});
    server->execute("insert into post.dbo.b values (NULL)");
    EXPECT_TRUE(server->query("select v from post.dbo.a where v not in (select v from post.dbo.b)")->empty());
    EXPECT_TRUE(server->query("select v from post.dbo.a where v not in (1, NULL)")->empty());
}

TEST_F(EmbeddedServerTest, NumberMatchesNumericText)
{
    server->execute("CREATE TABLE post.dbo.State_temp ([Ben_ID] [int] NULL)");
    server->execute("CREATE TABLE post.dbo.QOR_TEMP ([ACCTNO] [varchar](20) NULL, [jobcardno] [varchar](12) NULL)");
    server->execute("insert into post.dbo.state_temp values (123)");
    server->execute("insert into post.dbo.qor_temp values ('A1', '00123'), ('A2', '123A'), ('A3', '')");
    const std::string join = "select acctno from (select ben_id from post.dbo.State_temp ) a inner join ( select * "
                             "from post.dbo.qor_temp )  b ON a.ben_id = b.jobcardno";
    EXPECT_EQ(errorOf(join), "Conversion failed when converting the varchar value '123A' to data type int.");
    server->execute("delete from post.dbo.qor_temp where acctno = 'A2'");
    EXPECT_EQ(column(join), std::vector<std::string>{"A1"});
    EXPECT_EQ(column("select Ben_ID from post.dbo.state_temp where Ben_ID not in (select jobcardno from "
                     "post.dbo.qor_temp)"),
              std::vector<std::string>{});
}

TEST_F(EmbeddedServerTest, TransactionsAndTruncate)
{
    server->execute("CREATE TABLE post.dbo.t ([v] [int] NULL)");
    server->execute("insert into post.dbo.t values (1)");
    {
        Transaction transaction(*server);
        server->execute("insert into post.dbo.t values (2)");
    }
    EXPECT_EQ(column("select count(*) from post.dbo.t"), std::vector<std::string>{"1"});
    {
        Transaction transaction(*server);
        server->execute("insert into post.dbo.t values (2)");
        transaction.commit();
    }
    EXPECT_EQ(server->execute("delete post.dbo.t where v = 2"), 1);
    server->execute("truncate table post.dbo.t");
    EXPECT_TRUE(server->query("select * from post.dbo.t")->empty());
    EXPECT_EQ(errorOf("truncate table post.dbo.nothing"),
              "Cannot find the object \"post.dbo.nothing\" because it does not exist or you do not have permissions.");
}

TEST_F(EmbeddedServerTest, StatementsOfOneTextStandOrFallTogether)
{
    server->execute("CREATE DATABASE so1; CREATE TABLE so1.dcl.indexreg ([acctno] [varchar](20) NULL); "
                    "insert into so1.dcl.indexreg values ('1')");
    EXPECT_EQ(column("select acctno from so1.dcl.indexreg"), std::vector<std::string>{"1"});
    EXPECT_EQ(errorOf("insert into so1.dcl.indexreg values ('2'); insert into so1.dcl.indexreg values "
                      "('123456789012345678901')"),
              "String or binary data would be truncated.");
    EXPECT_EQ(errorOf("CREATE DATABASE so2; CREATE TABLE so2.dbo.t ([n] [int] NULL); insert into so2.dbo.t values ('x')"),
              "Conversion failed when converting the varchar value 'x' to data type int.");
    EXPECT_EQ(column("select acctno from so1.dcl.indexreg"), std::vector<std::string>{"1"});
    EXPECT_TRUE(server->query("SELECT * FROM sysdatabases WHERE name = 'so2' ")->empty());
    server->execute("DROP DATABASE so1");
    EXPECT_EQ(errorOf("select acctno from so1.dcl.indexreg"), "Invalid object name 'so1.dcl.indexreg'.");
}

TEST_F(EmbeddedServerTest, RowsOfOneShapeEachKeepTheirOwnValues)
{
    server->execute("CREATE TABLE post.dbo.t ([c] [char](4) NULL, [n] [int] NULL, [d] [datetime] NULL)");
    server->execute("insert into post.dbo.t values ('a', '7', '12/31/2026')");
    EXPECT_EQ(errorOf("insert into post.dbo.t values ('b', 'x', '2026-01-01')"),
              "Conversion failed when converting the varchar value 'x' to data type int.");
    server->execute("insert into post.dbo.t values ('b', -8, NULL)");
    server->execute("insert into post.dbo.t values (NULL, 9.7, '2026-01-02 03:04:05')");
    auto rows = server->query("select c, n, d from post.dbo.t order by n");
    std::vector<std::vector<Value>> seen;
    for (; !rows->atEnd(); rows->next())
        seen.push_back({rows->value(0), rows->value(1), rows->value(2)});
    EXPECT_EQ(seen, (std::vector<std::vector<Value>>{{Value("b   "), Value(-8), Value()},
                                                     {Value("a   "), Value(7), Value(DateTime{2026, 12, 31})},
                                                     {Value(), Value(9), Value(DateTime{2026, 1, 2, 3, 4, 5})}}));
}

TEST_F(EmbeddedServerTest, ResultSetOutlivesItsServer)
{
    server->execute("CREATE TABLE post.dbo.t ([v] [int] NULL)");
    server->execute("insert into post.dbo.t (v) (select 1 union all select 2)");
    auto rows = server->query("select v from post.dbo.t order by v");
    server.reset();
    EXPECT_EQ(rows->value(0), Value(1));
    rows->next();
    EXPECT_EQ(rows->value("V"), Value(2));
    rows->next();
    EXPECT_TRUE(rows->atEnd());
    EXPECT_THROW(rows->value(0), SqlError);
}

TEST_F(EmbeddedServerTest, SecondConnectionSeesTheFirstOnesTables)
{
    auto other = EmbeddedServer::open(dir.file("embedded-server.db"));
    EXPECT_EQ(errorOf("select * from post.dbo.t"), "Invalid object name 'post.dbo.t'.");
    other->execute("CREATE TABLE post.dbo.t ([v] [char](3) NULL)");
    other->execute("insert into post.dbo.t values ('a')");
    EXPECT_EQ(column("select v from post.dbo.t"), std::vector<std::string>{"a  "});
    server->execute("ALTER TABLE post.dbo.t ALTER COLUMN [v] [varchar](5) NULL");
    other->execute("insert into post.dbo.t values ('abcde')");
    EXPECT_EQ(column("select len(v) from post.dbo.t order by v"), (std::vector<std::string>{"1", "5"}));
}

}  // namespace

TEST(EmbeddedServerFile, AMissingOrEmptyFileIsRefusedAndLeftAsItWas)
{
    pensora::test::TempDir dir;
    const auto file = dir.file("embedded-server.db");
    for (bool empty : {false, true}) {
        if (empty)
            pensora::test::writeFile(file, "");
        try {
            pensora::sql::openEmbeddedServerFile(file);
            ADD_FAILURE() << "the server opened";
        } catch (const pensora::sql::SqlError& error) {
            EXPECT_EQ(error.message(), "The embedded server has no data file: " + file.string() +
                                           " is missing or empty. Make one with \"pensora-cli demo-data --home " +
                                           dir.path().string() + "\", or save the details of another server.");
        }
        EXPECT_EQ(std::filesystem::exists(file), empty);
        if (empty) {
            EXPECT_EQ(std::filesystem::file_size(file), 0u);
        }
    }
    std::filesystem::remove(file);
    pensora::sql::EmbeddedServer::open(file)->execute("CREATE DATABASE post");
    EXPECT_EQ(pensora::sql::openEmbeddedServerFile(file)->query("SELECT name FROM sysdatabases WHERE name = 'post'")->empty(), false);
}
