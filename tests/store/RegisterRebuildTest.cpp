#include "store/TrackedConnection.h"
#include "store/WorkingTables.h"

#include "app/Installation.h"
#include "sql/SqlError.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace pensora;
using store::WorkingTables::rebuildRegister;

namespace {

struct Register : ::testing::Test {
    void build(demo::SavingsBank bank)
    {
        installation = std::make_unique<test::Installation>(std::move(bank), false, false);
        server = installation->server();
        server->execute(store::WorkingTables::createPos());
    }
    std::unique_ptr<test::Installation> installation;
    std::unique_ptr<sql::Connection> server;
};

}  // namespace

TEST_F(Register, AQuoteInTheOfficeNameStaysOneValue)
{
    build(demo::scenario::asSubOfficeInstallation(demo::scenario::withOfficeName(demo::scenario::small())));
    auto found = rebuildRegister(*server);
    EXPECT_TRUE(found.headOfficeFound);
    EXPECT_EQ(found.hoName, "D'Souza Nagar S.O");
    auto names = installation->rows("select distinct HoName from post.dbo.POs");
    EXPECT_EQ(names, (std::vector<std::vector<std::string>>{{"D'Souza Nagar S.O"}}));
}

TEST_F(Register, WithoutSubOfficesTheRegisterHoldsTheInstallationAlone)
{
    build(demo::scenario::small());
    server->execute("delete from post.dcl.sodb_name");
    server->execute("insert into post.dbo.POs (PoCode) values ('stale')");
    rebuildRegister(*server);
    const auto& ho = installation->bank.headOffice();
    EXPECT_EQ(installation->rows("select PoCode, dbname, pocata, ob, Allow from post.dbo.POs"),
              (std::vector<std::vector<std::string>>{{ho.code, "post", "H", "1", "0"}}));
}

TEST_F(Register, WithoutTheInstallationsOfficeTheRegisterStaysEmpty)
{
    build(demo::scenario::small());
    server->execute("delete from post.dcl.default_po_name");
    EXPECT_FALSE(rebuildRegister(*server).headOfficeFound);
    EXPECT_EQ(installation->count("post.dbo.POs"), 0u);
}

TEST_F(Register, ADatabaseNameNoServerHoldsIsRegisteredWithoutADatabase)
{
    build(demo::scenario::small());
    const std::string& code = installation->bank.offices[1].code;
    server->execute("update post.dcl.sodb_name set dbname = 'x''; drop database post; --' where pocode = '" + code + "'");
    EXPECT_TRUE(rebuildRegister(*server).headOfficeFound);
    EXPECT_EQ(installation->rows("select dbname, ob from post.dbo.POs where PoCode = '" + code + "'"),
              (std::vector<std::vector<std::string>>{{"x'; drop database post; --", "0"}}));
    EXPECT_FALSE(installation->rows("select name from master.dbo.sysdatabases where name = 'post'").empty());
}

TEST(TrackedConnection, RemembersTheLastStatementAndTracesEachStatementOnce)
{
    test::TempDir folder;
    ::setenv("PENSORA_SQL_TRACE", folder.file("trace.txt").c_str(), 1);
    {
        store::TrackedConnection server(sql::EmbeddedServer::open(folder.file("server.db")));
        server.execute("CREATE DATABASE post");
        EXPECT_EQ(server.lastStatement(), "CREATE DATABASE post");
        server.query("SELECT name FROM master.dbo.sysdatabases");
        EXPECT_EQ(server.lastStatement(), "SELECT name FROM master.dbo.sysdatabases");
        EXPECT_THROW(server.execute("select * from post.dbo.nothing_here"), sql::SqlError);
        EXPECT_EQ(server.lastStatement(), "select * from post.dbo.nothing_here");
    }
    ::unsetenv("PENSORA_SQL_TRACE");
    EXPECT_EQ(test::readFile(folder.file("trace.txt")),
              "CREATE DATABASE post\nSELECT name FROM master.dbo.sysdatabases\nselect * from post.dbo.nothing_here\n");
}
