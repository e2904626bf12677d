#include "ReportFixture.h"

#include <string>
#include <vector>

namespace pensora::test {

namespace {

void createOfficeTables(sql::Connection& server, const std::string& database)
{
    server.execute("CREATE TABLE " + database +
                   ".[dcl].[indexreg]( [acctno] [varchar](20) NULL,[name1] [varchar](50) NULL,"
                   "[actype] [varchar](3) NULL,[acstatus] [varchar](2) NULL,[opendate] [datetime] NULL,"
                   "[pocode] [varchar](15) NULL,[addr1] [varchar](60) NULL,[addr2] [varchar](60) NULL,"
                   "[aadharid] [char](12) NULL) ON [PRIMARY]");
    server.execute("CREATE TABLE " + database +
                   ".[dcl].[nregs_jobcard_acctno]( [acctno] [varchar](20) NULL,[jobcardno] [varchar](20) NULL) "
                   "ON [PRIMARY]");
}

void account(sql::Connection& server, const std::string& database, const std::string& values)
{
    server.execute("insert into " + database +
                   ".dcl.indexreg (acctno, name1, actype, acstatus, opendate, pocode, addr1, addr2, aadharid) "
                   "values (" + values + ")");
}

void jobcard(sql::Connection& server, const std::string& database, const std::string& acctno,
             const std::string& jobcardno)
{
    server.execute("insert into " + database + ".dcl.nregs_jobcard_acctno (acctno, jobcardno) values ('" + acctno +
                   "', '" + jobcardno + "')");
}

void buildRegister(sql::Connection& server)
{
    server.execute("CREATE TABLE post.dcl.default_po_name( [pocode] [varchar](20) NULL,[poname] [varchar](30) NULL,"
                   "[pocategory] [char](1) NULL) ON [PRIMARY]");
    server.execute("CREATE TABLE post.dcl.poinfo( [pocode] [varchar](20) NULL,[poname] [varchar](30) NULL,"
                   "[pocategory] [char](1) NULL,[pincode] [varchar](6) NULL) ON [PRIMARY]");
    server.execute("CREATE TABLE post.dcl.sodb_name( [pocode] [varchar](20) NULL,[dbname] [varchar](50) NULL) "
                   "ON [PRIMARY]");
    server.execute("CREATE TABLE post.[dbo].[POs]( [PoCode] [varchar](20) NULL,[Poname] [varchar](30) NULL,"
                   "[dbname] [varchar](50) NULL, [pocata] [char](1) NULL,[transit_days] [int] NULL,[ob] [int] NULL,"
                   " [Allow] [int] NULL,[socode] [varchar](6) NULL,[hocode] [varchar](6) NULL,"
                   " [HoName] [varchar](30) NULL) ON [PRIMARY]");
    server.execute("insert into post.dcl.default_po_name values ('HO100', 'RAVIPUR HO', 'H')");
    const std::vector<std::string> offices = {
        "'HO100', 'RAVIPUR HO', 'H', '411001'", "'SO201', 'KALGAON SO', 'S', '411002'",
        "'SO202', 'MIRPET SO', 'S', '411003'"};
    for (const auto& office : offices)
        server.execute("insert into post.dcl.poinfo values (" + office + ")");
    server.execute("insert into post.dcl.sodb_name values ('SO201', 'so_kalgaon')");
    server.execute("insert into post.dcl.sodb_name values ('SO202', 'so_mirpet')");
    server.execute("insert into post.dbo.POs values ('HO100', 'RAVIPUR HO', 'post', 'H', 0, 1, 1, '411001', "
                   "'411001', 'RAVIPUR HO')");
    server.execute("insert into post.dbo.POs values ('SO201', 'KALGAON SO', 'so_kalgaon', 'S', 0, 1, 1, '411002', "
                   "'411001', 'RAVIPUR HO')");
    server.execute("insert into post.dbo.POs values ('SO202', 'MIRPET SO', 'so_mirpet', 'S', 0, 1, 1, '411003', "
                   "'411001', 'RAVIPUR HO')");
}

}  // namespace

void buildReportFixture(sql::Connection& server)
{
    for (const char* database : {"post", "so_kalgaon", "so_mirpet"}) {
        server.execute(std::string("CREATE DATABASE ") + database);
        createOfficeTables(server, database);
    }
    buildRegister(server);

    account(server, "post", "'1001', 'ASHA DEVI', 'NS', 'o', '2015-04-01', 'HO100', '12 MAIN ROAD', 'RAVIPUR', ''");
    account(server, "post",
            "'1002', 'RAMESH KUMAR SINGH SON OF LATE SHRI HARI SINGH', 'NS', 'o', '2016-01-15', 'HO100', "
            "'STATION ROAD', 'RAVIPUR', ''");
    account(server, "post", "'1003', 'GEETA BAI', 'NS', 'o', '2017-07-30', 'HO100', 'MARKET YARD', 'RAVIPUR', ''");
    account(server, "post", "'1004', 'SUNIL PATIL', 'NS', 'o', '2018-03-05', 'HO100', 'MILL LANE', 'RAVIPUR', ''");
    account(server, "post", "'2001', 'KAMLA DEVI', 'H1', 'o', '2019-11-20', 'HO100', 'WARD 3', 'RAVIPUR', ''");
    account(server, "post", "'2002', 'ASHA DEVI', 'H2', 'ti', '2020-02-29', 'HO100', '12 MAIN ROAD', 'RAVIPUR', ''");
    account(server, "post", "'2003', 'SHANTA BAI', 'H1', 'c', '2012-09-09', 'HO100', 'OLD GATE', 'RAVIPUR', ''");
    jobcard(server, "post", "1001", "JC-0001");
    jobcard(server, "post", "1002", "JC-0002");
    jobcard(server, "post", "1004", "JC-0004");
    jobcard(server, "post", "1004", "JC-0005");

    account(server, "so_kalgaon", "'3001', 'MOHAN LAL', 'NS', 'o', '2014-06-10', 'SO201', 'FARM ROAD', 'KALGAON', ''");
    account(server, "so_kalgaon",
            "'3002', 'PREM SINGH', 'H1', 'o', '2021-08-01', 'SO201', "
            "'HOUSE NO 45 NEAR OLD HANUMAN TEMPLE BAZAR ROAD', 'KALGAON', ''");
    account(server, "so_kalgaon", "'3003', 'MOHAN LAL', 'H2', 'c', '2013-02-02', 'SO201', 'FARM ROAD', 'KALGAON', ''");
    account(server, "so_kalgaon", "'1001', 'RITA SHARMA', 'NS', 'o', '2019-01-01', 'SO201', 'PATIL WADI', 'KALGAON', ''");
    jobcard(server, "so_kalgaon", "3001", "JC-0002");
    jobcard(server, "so_kalgaon", "1001", "JC-0101");

    account(server, "so_mirpet", "'4001', 'LATA MORE', 'H2', 'o', '2022-05-05', 'SO202', 'RIVER SIDE', 'MIRPET', ''");
    jobcard(server, "so_mirpet", "4001", "JC-0401");
}

}  // namespace pensora::test
