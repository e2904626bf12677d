// An embedded server for the fuzz targets: a small savings bank with the working tables, in a
// file of the process's own. Every input runs inside a transaction that is rolled back, so each
// one meets the same server and a finding replays alone.
#pragma once

#include "sql/EmbeddedServer.h"
#include "sql/SqlError.h"
#include "store/WorkingTables.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pensora::fuzz {

inline sql::EmbeddedServer& fuzzServer()
{
    static std::unique_ptr<sql::EmbeddedServer> server = [] {
        auto folder = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                          : std::filesystem::temp_directory_path();
        auto file = folder / ("pensora-fuzz-" + std::to_string(getpid()) + ".db");
        static const std::string name = file.string();
        auto removeFiles = [] {
            std::error_code ignored;
            for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(name).parent_path()))
                if (entry.path().string().rfind(name, 0) == 0)
                    std::filesystem::remove(entry.path(), ignored);
        };
        removeFiles();
        std::atexit(removeFiles);
        auto opened = sql::EmbeddedServer::open(file);
        for (const char* db : {"post", "so1"})
            opened->execute(std::string("CREATE DATABASE ") + db);
        opened->execute("CREATE TABLE [post].[dcl].[poinfo]( [pocode] [varchar](15) NOT NULL, [poname] [varchar](30) "
                        "NULL, [pocategory] [char](1) NULL, [pincode] [varchar](6) NULL) ON [PRIMARY]");
        opened->execute("CREATE TABLE [post].[dcl].[default_po_name]( [pocode] [varchar](15) NOT NULL, [poname] "
                        "[varchar](30) NULL, [pocategory] [char](1) NULL) ON [PRIMARY]");
        opened->execute("CREATE TABLE [post].[dcl].[sodb_name]( [pocode] [varchar](15) NOT NULL, [dbname] "
                        "[varchar](50) NULL) ON [PRIMARY]");
        opened->execute("insert into post.dcl.poinfo values ('1100100','Ramnagar H.O','H','531001'), "
                        "('1100200','Kothapeta S.O','S','531002')");
        opened->execute("insert into post.dcl.default_po_name values ('1100100','Ramnagar H.O','H')");
        opened->execute("insert into post.dcl.sodb_name values ('1100200','so1')");
        for (const char* db : {"post", "so1"})
            opened->execute(std::string("CREATE TABLE [") + db +
                            "].[dcl].[indexreg]( [acctno] [varchar](20) NOT NULL, [name1] [varchar](60) NULL, "
                            "[actype] [varchar](3) NULL, [opendate] [datetime] NULL, [pocode] [varchar](15) NULL, "
                            "CONSTRAINT [PK_indexreg] PRIMARY KEY CLUSTERED ([acctno] ASC) ON [PRIMARY]) ON [PRIMARY]");
        opened->execute("insert into so1.dcl.indexreg values ('2001','Padma','H1','2024-01-03','1100200'), "
                        "('2002','Ravi','NS','2022-07-19 10:30:00','1100200')");
        namespace tables = store::WorkingTables;
        for (const auto& create : {tables::createStateMasterAtStartup(), tables::createStateTempAtStartup(),
                                   tables::createKivoData(), tables::createPos(), tables::createQorTemp()})
            opened->execute(create);
        return opened;
    }();
    return *server;
}

// Runs `work` on the fuzz server inside a transaction that is always rolled back.
template <typename Work>
void runRolledBack(Work&& work)
{
    auto& server = fuzzServer();
    sql::Transaction transaction(server);
    work(server);
}

}  // namespace pensora::fuzz
