// Every distinct statement form the program sends to the savings-bank server, run as the program
// builds it (its blanks and case included, the concatenated values filled in) on a small server
// holding a head office, two sub offices (a third is registered without a database) and the nodal
// database, in the order in which the program's runs send them. Each is checked by its result.

#include "sql/EmbeddedServer.h"
#include "sql/SqlError.h"
#include "sql/SqlText.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

using namespace pensora::sql;

namespace {

// A sentinel kept apart from -1, which the server returns when it does not report a count, and
// from any real count. Case.affected defaults to it, so a Case given only a statement and rows is
// treated as a query.
constexpr long long query = -2;  // the case is a query, checked by its rows

// Brace initialisation fills the fields in order: statement, rows, affected, orderedBy, rowCount.
// So {s, {}, -1} is an action expected to return -1, {s, {}, 3} an action affecting 3 rows, and
// {s, {}, query, -1, 1} a query checked only for having one row.
struct Case {
    std::string statement;
    // Query: the rows, each "v1|v2|..." of trimmed values; a row compares only as many columns as
    // it lists. Order does not count unless orderedBy names the column whose sequence must match.
    std::vector<std::string> rows;
    // Compared with the exact value execute returns, so -1 is itself an expected result, not a
    // wildcard.
    long long affected = query;  // an action: the rows affected it reports (-1: not told)
    // Zero-based index into the listed columns; -1 leaves the order unchecked.
    int orderedBy = -1;
    // Zero or more makes checkQuery compare only the number of rows and ignore rows.
    int rowCount = -1;  // a query checked by its number of rows only
};

// A statement of the sequence that the server refuses, with its message.
const std::string refusedMark = "refused: ";
// The case carries a single row of refusedMark plus the message; runCases recognises a refusal by
// exactly that shape. affected keeps its query default, but the refusal path is taken first, so it
// goes unused.
Case refused(const std::string& statement, const std::string& message)
{
    return {statement, {refusedMark + message}};
}

// A statement the server refuses, with the message it gives.
struct Refusal {
    // Sent through query rather than execute, with every row read, by checkRefusals.
    std::string statement;
    // Compared with the SqlError message in full, without the refusedMark prefix.
    std::string message;
};

// Splits an expected row at '|'. getline yields no field after a final delimiter, so one is added.
// For example, "|" gives "" from getline and then a second "", two fields in all. "a|b|" gives
// three, matching a row that lists an empty last column. An empty row gives none.
std::vector<std::string> split(const std::string& row)
{
    std::vector<std::string> fields;
    std::stringstream in(row);
    std::string field;
    while (std::getline(in, field, '|'))
        fields.push_back(field);
    if (!row.empty() && row.back() == '|')
        fields.emplace_back();
    return fields;
}

// ---- statements as the program builds them --------------------------------------------------

std::string qorTempInsert(const std::string& db)
{
    // Copies the H1 and H2 accounts of one office database into qor_temp. The left outer join
    // keeps an account with no job card as ''. An account with two card rows is copied twice. With
    // the built data, post gives 3 rows (1001, 1002, 1004), so1 gives 4 (2001 twice, 2002, 2005)
    // and so2 gives 3. Each piece begins with a blank so the words around the database name stay
    // apart.
    return "insert into post.dbo.qor_temp " +
           std::string(" select a.acctno AS acctno,name1,pocode,opendate ,actype,isnull(Jobcardno,'') as jobcardno ,aadharid from") +
           " (select acctno,name1,pocode,opendate,actype,ISNULL(aadharid,'') as aadharid  from " + db + ".dcl.indexreg" +
           " where actype in ('H1','H2')) a left outer join " + db + ".dcl.nregs_jobcard_acctno b on a.acctno = b.acctno";
}

// Fills state_master from state_temp joined to qor_temp on ben_id = jobcardno, then to kivo_data
// and pos on the office code. Because ben_id is int, every job card text met in the join is
// converted to int. A card such as '12A4' fails the whole statement, which is why the table
// refuses it until those rows are deleted. Mode of disbursement is '4' for H1 and '5' otherwise.
// ifsc and acno are written between quotes exactly as passed.
std::string masterInsert(const std::string& ifsc, const std::string& acno)
{
    return std::string(" insert into post.dbo.state_master ") +
           " (ben_unique_id,dis_code,vil_code_mc_code,Pensioner_name_hindi,gender,F_H_name_hindi,Pension_code,Pensioner_Name_Eng," +
           " F_H_Name_Eng,AC_opened_at_Bank_or_PO,Code_of_Bank_or_PO,Ben_ACNO,IFSC_code,AC_Opened_Date,Aadhar_No," +
           " Mode_of_Disbursement,Head_PO_Bank_ACNO,VAQ_code,Fundara_Code,Correct_Pensioner_Name_Eng_if_applicable," +
           " Correct_F_H_Name_Eng_if_applicable,BPL,BPL_card_Number,Religion,category,ho_code,ho_name,so_code,so_name)" +
           " select isnull(ben_id,'') as ben_id, isnull(dis_code,'') as dis_code,isnull(vil_code_mc_code,'') as vil_code_mc_code,'' as Pensioner_name_hindi,isnull(gender,'') as gender,'' as F_H_name_hindi," +
           " '' as Pension_code, isnull(pensioner_name_english,'') as  Pensioner_Name_Eng,isnull(F_h_name_English,'') as  F_H_Name_Eng,'P' as AC_opened_at_Bank_or_PO," +
           " '' as Code_of_Bank_or_PO, acctno as Ben_ACNO,'" + ifsc + "' as IFSC_code, opendate as AC_Opened_Date," +
           " isnull(aadharid,'') as Aadhar_No,(case when actype = 'H1' then '4' else '5' end) as Mode_of_Disbursement," +
           " '" + acno + "' as Head_PO_Bank_ACNO, vaqcode as VAQ_code, a.pocode as Fundara_Code," +
           " isnull(name,'') as Correct_Pensioner_Name_Eng_if_applicable,'' as Correct_F_H_Name_Eng_if_applicable, '' as BPL," +
           " '' as BPL_card_Number,'' as Religion,'' as category,hocode as ho_code , honame as ho_name, socode as so_code," +
           " Poname as so_name  from" + " (select * from" +
           " (select ben_id,dis_code,vil_code_mc_code,pensioner_name_english,F_h_name_English,gender from post.dbo.State_temp ) a inner join" +
           " ( select * from post.dbo.qor_temp )  b ON" + " a.ben_id = b.jobcardno) a inner join" +
           " (select PoCode,Poname,socode,hocode,b.HoName as honame,vaqcode   from post.dbo.kivo_data a, post.dbo.pos b where a.fundaracode = b.pocode" +
           "   ) b on a.pocode = b.PoCode ";
}

// Finds accounts whose job card holds a non-digit (the server's LIKE pattern with a bracketed
// negated class) or is longer than 10 after rtrim. A missing card counts as '0'. In so1, '12A4'
// has letters and '12345678901' has 11 characters. '789' and '1234567890 ' pass, the latter being
// 10 once trimmed. The text keeps "'or" without a blank, as built.
std::string checkA(const std::string& db)
{
    return " select * from (select a.acctno AS acctno,isnull(Jobcardno,'0') as jobcardno  from (select acctno,pocode" +
           std::string(" from ") + db + ".dcl.indexreg  where actype in ('H1','H2')) a inner join " + db +
           ".dcl.nregs_jobcard_acctno b on a.acctno = b.acctno) a  where jobcardno  like '%[^0-9]%'or LEN(rtrim(jobcardno)) >10";
}

// Lists H1 and H2 accounts whose job card is longer than 9 after rtrim. In so1 that is 2002 (11
// characters) and 2005 (10 after trimming the blank); post's '00123' has 5, so post gives no rows.
std::string checkD(const std::string& db)
{
    return "select a.acctno as acctno, name,pocode,jobcardno from (select acctno,name1 as name,pocode from " + db +
           ".dcl.indexreg  where actype in ('H1','H2') ) a " + " inner join (select acctno,jobcardno from " + db +
           ".dcl.nregs_jobcard_acctno where len(rtrim(jobcardno)) >9 ) b on a.acctno = b.acctno";
}

using Offices = std::vector<std::pair<std::string, std::string>>;  // (pocode, dbname)

// Concatenates each office's part with " union all" between them and nothing before the first.
// Every part must begin with a blank to stay apart from the keyword. An empty list gives an empty
// string.
std::string joined(const Offices& offices, const std::function<std::string(const std::string&, const std::string&)>& part)
{
    std::string out;
    for (size_t i = 0; i < offices.size(); ++i)
        out += (i ? " union all" : "") + part(offices[i].first, offices[i].second);
    return out;
}

// Lists the card rows of accounts that have more than one card row within one office. The rows are
// limited to H1 and H2 accounts with a listed status and sorted by acctno. Each office's part is
// tagged with its code as a literal. In the data only so1's 2001 qualifies, giving its two rows.
std::string checkB(const Offices& offices)
{
    // Per-office grouping: an account number repeated only across two offices is not counted here.
    std::string first = joined(offices, [](const std::string&, const std::string& db) {
        return " select acctno from " + db + ".dcl.nregs_jobcard_acctno group by acctno having count(acctno) >1 ";
    });
    std::string second = joined(offices, [](const std::string& code, const std::string& db) {
        return "   select acctno,  '" + code + "' as pocode,jobcardno from   " + db +
               ".dcl.nregs_jobcard_acctno where acctno in (select acctno from " + db +
               ".dcl.indexreg where actype in ('H1','H2') and acstatus in ('o', 'ti','s','f','p'))";
    });
    return " select acctno, pocode, jobcardno from (" + second + ") a where acctno in (" + first + ") order by acctno";
}

// Lists job card numbers that repeat within one office among eligible H1 and H2 accounts. The
// grouping runs inside each office's part, so counts never span offices. '777' is held by 3002 and
// 3003 in so2 and is found. '456', held once in post and once in so2, is not.
std::string checkC(const Offices& offices)
{
    std::string first = joined(offices, [](const std::string&, const std::string& db) {
        return " select jobcardno from  (select acctno,jobcardno from " + db + ".dcl.nregs_jobcard_acctno  where " +
               " acctno in (select acctno  from " + db + ".dcl.indexreg where actype in ('H1','H2') and acstatus " +
               " in ('o', 'ti','s','f','p'))) a group by jobcardno  having count(jobcardno) >1 ";
    });
    std::string second = joined(offices, [](const std::string& code, const std::string& db) {
        return " select acctno, '" + code + "' as pocode,jobcardno from " + db + ".dcl.nregs_jobcard_acctno " +
               " where acctno in (select acctno from " + db +
               ".dcl.indexreg where actype in ('H1','H2') and acstatus in ('o', 'ti','s','f','p')) ";
    });
    return " select jobcardno, acctno, pocode from (" + second + ") a where jobcardno in (" + first + ")";
}

// Every card row of every office, tagged with its code, with no filter on account type or status.
std::string jobCardRows(const Offices& offices)
{
    return joined(offices, [](const std::string& code, const std::string& db) {
        return " select acctno, '" + code + "' as pocode,jobcardno from " + db + ".dcl.nregs_jobcard_acctno ";
    });
}

// Like checkB but over all card rows, without the type and status filter on the listed rows.
std::string duplicateAccounts(const Offices& offices)
{
    std::string accounts = joined(offices, [](const std::string&, const std::string& db) {
        return " select acctno from " + db + ".dcl.nregs_jobcard_acctno group by acctno having count(acctno) >1 ";
    });
    return " select acctno, pocode, jobcardno from (" + jobCardRows(offices) + ") a where acctno in (" + accounts +
           ") order by acctno";
}

// Unlike checkC, unions all offices' card numbers first and groups them together, so a number held
// in two offices counts. With post and so2, '456' (post's 1002 and so2's 3001) and '777' (twice in
// so2) each give two rows.
std::string duplicateJobcards(const Offices& offices)
{
    std::string numbers = joined(offices, [](const std::string&, const std::string& db) {
        return " select jobcardno from " + db + ".dcl.nregs_jobcard_acctno";
    });
    return " select jobcardno, acctno, pocode from (" + jobCardRows(offices) + ") a where jobcardno in (" +
           "select jobcardno from (" + numbers + ") a group by jobcardno having count(jobcardno) >1 " + ")";
}

// For each office, lists every account whose name1 also belongs to an eligible H1 or H2 account of
// that office. An account of any type that shares such a name is pulled in, so a name held by two
// accounts gives two rows. The outer query sorts by name1 only.
std::string duplicateNames(const Offices& offices)
{
    std::string names = joined(offices, [](const std::string&, const std::string& db) {
        return " select name1,acctno,pocode,addr1,addr2 from " + db + ".dcl.indexreg where name1 in " +
               " (select name1 from " + db + ".dcl.indexreg where  actype in ('H1', 'H2') and acstatus in ('o', 'ti', 'f', 's', 'p'))";
    });
    return " select name1,acctno,pocode,addr1,addr2 from (" + names + ") a  order by name1";
}

// Accounts of one type with their job card, '' when none. The left join repeats an account for
// each card it has.
std::string accountReport(const std::string& db, const std::string& type)
{
    return "select a.acctno as acctno,name,opendate,isnull(Jobcardno,'') as jobcardno   from " +
           std::string(" (select acctno , name1 as name, opendate from ") + db + ".dcl.indexreg where actype = '" +
           type + "' ) a left outer join " + db + ".dcl.nregs_jobcard_acctno  b on a.acctno = b.acctno";
}

// Counts the rows of the same left join, so an account with two cards counts twice. In post with
// H1 this gives 2 (1001 and 1004).
std::string accountCount(const std::string& db, const std::string& type)
{
    return "select count(a.acctno)  as tacctno  from " + std::string(" (select acctno , name1 as name, opendate from ") +
           db + ".dcl.indexreg where actype = '" + type + "' ) a left outer join " + db +
           ".dcl.nregs_jobcard_acctno  b on a.acctno = b.acctno";
}

// Gives one row "1" when the dbo base table exists in post and no row otherwise; the name is
// written between quotes as passed.
std::string tableCheck(const std::string& name)
{
    return "SELECT  1 From post.INFORMATION_SCHEMA.Tables  WHERE TABLE_TYPE='BASE TABLE'  AND TABLE_NAME='" + name +
           "' and table_schema = 'dbo'";
}

// Appends the last kivo_data column, Arrow, as 0, so a new office code starts unmapped.
std::string kivoRow(const std::string& fields) { return "insert into post.dbo.kivo_data values(" + fields + ",0)"; }

// ---- working tables, in the bracketed style of their creation statements ---------------------

const std::string createStateMasterSave =
    "CREATE TABLE post.[dbo].[State_master]( [ben_unique_id] [int] NOT NULL, [dis_code] [char](2) NOT NULL, "
    "[Vil_Code_MC_code] [char](5) NOT NULL, [Pensioner_name_hindi] [nvarchar](50) NULL, [Gender] [char](1) NOT NULL, "
    "[F_H_name_hindi] [nvarchar](50) NULL, [Pension_code] [tinyint] NULL, [Pensioner_Name_Eng] [varchar](50) NOT NULL, "
    "[F_H_Name_Eng] [varchar](50) NULL, [AC_opened_at_Bank_or_PO] [char](1) NOT NULL, [Code_of_Bank_or_PO] [char](4) "
    "NULL, [Ben_ACNO] [varchar](20) NOT NULL, [IFSC_code] [char](11) NOT NULL, [AC_Opened_Date] [datetime] NOT NULL, "
    "[Aadhar_No] [char](12) NOT NULL, [Mode_of_Disbursement] [varchar](20) NOT NULL, [Head_PO_Bank_ACNO] [nchar](10) "
    "NOT NULL, [VAQ_code] [char](5) NOT NULL, [Fundara_Code] [varchar](15) NOT NULL, "
    "[Correct_Pensioner_Name_Eng_if_applicable] [nvarchar](50) NULL, [Correct_F_H_Name_Eng_if_applicable] "
    "[nvarchar](50) NULL, [BPL] [char](1) NULL, [BPL_card_Number] [varchar](20) NULL, [Religion] [varchar](20) NULL, "
    "[category] [char](2) NULL, [ho_code] [char](10) NOT NULL, [ho_name] [char](20) NOT NULL, [so_code] [char](10) NOT "
    "NULL, [so_name] [char](20) NOT NULL, [CreatedDate] [datetime] NOT NULL, CONSTRAINT [PK_State_master] PRIMARY KEY "
    "CLUSTERED ( [Ben_ACNO] ASC, [Fundara_Code] ASC, [CreatedDate] ASC )WITH (PAD_INDEX  = OFF, STATISTICS_NORECOMPUTE  "
    "= OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS  = ON, ALLOW_PAGE_LOCKS  = ON) ON [PRIMARY]) ON [PRIMARY]";

// The start-up form: every column nullable, wider Gender and codes, and no primary key. The table
// sequence drops the Save variant and creates this one in its place.
const std::string createStateMaster =
    "CREATE TABLE post.[dbo].[State_master]( [ben_unique_id] [int] NULL, [dis_code] [char](2) NULL, "
    "[Vil_Code_MC_code] [char](5) NULL, [Pensioner_name_hindi] [nvarchar](50) NULL, [Gender] [varchar](10) NULL, "
    "[F_H_name_hindi] [nvarchar](50) NULL, [Pension_code] [tinyint] NULL, [Pensioner_Name_Eng] [varchar](50) NULL, "
    "[F_H_Name_Eng] [varchar](50) NULL, [AC_opened_at_Bank_or_PO] [char](1) NULL, [Code_of_Bank_or_PO] [char](20) "
    "NULL, [Ben_ACNO] [varchar](20) NULL, [IFSC_code] [char](13) NULL, [AC_Opened_Date] [datetime] NULL, [Aadhar_No] "
    "[char](12) NULL, [Mode_of_Disbursement] [varchar](20) NULL, [Head_PO_Bank_ACNO] [nchar](20) NULL, [VAQ_code] "
    "[varchar](6) NULL, [Fundara_Code] [varchar](15) NULL, [Correct_Pensioner_Name_Eng_if_applicable] [nvarchar](50) "
    "NULL, [Correct_F_H_Name_Eng_if_applicable] [nvarchar](50) NULL, [BPL] [char](1) NULL, [BPL_card_Number] "
    "[varchar](20) NULL, [Religion] [varchar](20) NULL, [category] [char](2) NULL, [ho_code] [char](10) NULL, "
    "[ho_name] [char](20) NULL, [so_code] [char](10) NULL, [so_name] [char](20) NULL, [CreatedDate] [datetime] NULL) "
    "ON [PRIMARY]";

// Gender starts as char(1) here; the sequence's ALTER statements later change it and the month and
// year columns to varchar(10).
const std::string createStateTempSave =
    "CREATE TABLE post.[dbo].[State_temp]( [District] [nvarchar](50) NULL, [dis_code] [char](2) NULL, [Block_Name] "
    "[nvarchar](50) NULL, [Village_Name] [nvarchar](50) NULL, [Vil_Code_MC_code] [char](5) NULL, [Scheme] "
    "[nvarchar](50) NULL, [Scheme_Code] [tinyint] NULL, [Ben_ID] [int] NULL, [Pensioner_name_english] [varchar](50) "
    "NULL, [F_H_Name_English] [varchar](50) NULL, [Gender] [char](1) NULL, [Age_at_the_time_of_Enrolment] [int] NULL, "
    "[MONTH_OF_ENR] [varchar](4) NULL, [YEAR_OF_ENR] [varchar](4) NULL) ON [PRIMARY]";

// Arrow marks an office code as matched (1) or not (0); the matching statements set it and later
// reports filter on it.
const std::string createKivoData =
    "CREATE TABLE post.[dbo].[kivo_data]( [HoName] [varchar](35) NULL, [OfficeName] [varchar](35) NULL, [Pincode] "
    "[varchar](6) NULL, [vaqcode] [varchar](6) NULL, [FundaraCode] [varchar](20) NULL, [Arrow] [int] NULL) ON [PRIMARY]";

// The first literal is added to a std::string because two string literals cannot be joined with +.
const std::string createPos = "CREATE TABLE post.[dbo].[POs](" +
                              std::string(" [PoCode] [varchar](20) NULL,[Poname] [varchar](30) NULL,[dbname] [varchar](50) NULL,") +
                              " [pocata] [char](1) NULL,[transit_days] [int] NULL,[ob] [int] NULL," +
                              " [Allow] [int] NULL,[socode] [varchar](6) NULL,[hocode] [varchar](6) NULL," +
                              " [HoName] [varchar](30) NULL) ON [PRIMARY]";

// Created under an upper-case name and later queried, truncated and dropped in lower case, so the
// server must match table names without regard to case.
const std::string createQorTemp =
    "CREATE TABLE post.[dbo].[QOR_TEMP]( [ACCTNO] [varchar](20) NULL, [name] [varchar](30) NULL, [pocode] "
    "[varchar](15) NULL, [OPENDATE] [datetime] NULL, [actype] [varchar](3) NULL, [jobcardno] [varchar](12) NULL, "
    "[aadharid] [char](12) NULL) ON [PRIMARY]";

// ---- the savings-bank side: built through the server's own statements ------------------------

std::string createIndexreg(const std::string& db)
{
    // The database name is bracketed; acctno is the primary key, so each account appears once per
    // office.
    return "CREATE TABLE [" + db + "].[dcl].[indexreg]( [acctno] [varchar](20) NOT NULL, [name1] [varchar](60) NULL, "
           "[actype] [varchar](3) NULL, [acstatus] [varchar](3) NULL, [opendate] [datetime] NULL, [pocode] "
           "[varchar](15) NULL, [addr1] [varchar](60) NULL, [addr2] [varchar](60) NULL, [aadharid] [varchar](12) NULL, "
           "CONSTRAINT [PK_indexreg] PRIMARY KEY CLUSTERED ([acctno] ASC) ON [PRIMARY]) ON [PRIMARY]";
}

std::string createJobcards(const std::string& db)
{
    // No key: an account may hold several job card rows, and a card may repeat.
    return "CREATE TABLE [" + db + "].[dcl].[nregs_jobcard_acctno]( [acctno] [varchar](20) NOT NULL, [jobcardno] "
           "[varchar](30) NULL) ON [PRIMARY]";
}

// Builds four databases. post holds the head office, so1 and so2 are sub offices, and nregavaq is
// the nodal database. The working tables in post.dbo are created by the statement table itself.
// so3 is registered in sodb_name but never created, so the sysdatabases lookups for it return
// nothing.
void buildSavingsBank(EmbeddedServer& server)
{
    for (const char* db : {"post", "so1", "so2", "nregavaq"})
        server.execute(std::string("CREATE DATABASE ") + db);
    // Office register: pocode with category H for the head office and S for sub offices.
    server.execute("CREATE TABLE [post].[dcl].[poinfo]( [pocode] [varchar](15) NOT NULL, [poname] [varchar](30) NULL, "
                   "[pocategory] [char](1) NULL, [pincode] [varchar](6) NULL) ON [PRIMARY]");
    server.execute("CREATE TABLE [post].[dcl].[default_po_name]( [pocode] [varchar](15) NOT NULL, [poname] "
                   "[varchar](30) NULL, [pocategory] [char](1) NULL) ON [PRIMARY]");
    server.execute("CREATE TABLE [post].[dcl].[sodb_name]( [pocode] [varchar](15) NOT NULL, [dbname] [varchar](50) "
                   "NULL) ON [PRIMARY]");
    // Four offices, one H and three S; the fourth belongs to so3, which has no database.
    server.execute("insert into post.dcl.poinfo values ('1100100','Ramnagar H.O','H','531001'), "
                   "('1100200','Kothapeta S.O','S','531002'), ('1100300','Gandhi Nagar S.O','S','531003'), "
                   "('1100400','Old Town S.O','S','531004')");
    server.execute("insert into post.dcl.default_po_name values ('1100100','Ramnagar H.O','H')");
    // Maps each sub office code to its database name, including so3.
    server.execute("insert into post.dcl.sodb_name values ('1100200','so1'), ('1100300','so2'), ('1100400','so3')");
    // The head office database also holds its own account index and job card table.
    for (const char* db : {"post", "so1", "so2"}) {
        server.execute(createIndexreg(db));
        server.execute(createJobcards(db));
    }
    // Holds H1 and H2 accounts, one NS account and one NULL aadharid. Status 'ti' on an H2 account
    // still counts as eligible in the status lists.
    server.execute(
        "insert into post.dcl.indexreg values "
        "('1001','Lakshmi Devi','H1','o','2026-12-05','1100100','12 Main Road','Ramnagar','123456789012'), "
        "('1002','Suresh Kumar','H2','ti','2025-01-10','1100100','3 Temple St','Ramnagar',NULL), "
        "('1003','Anil Rao','NS','o','2024-06-15','1100100','8 Canal Rd','Ramnagar','234567890123'), "
        "('1004','Venkat Reddy','H1','o','2023-02-28','1100100','9 Bazar','Ramnagar','345678901234')");
    // Account 1004 has no card and so shows '' in reports; '00123' keeps its leading zeros as
    // text.
    server.execute("insert into post.dcl.nregs_jobcard_acctno values ('1001','00123'), ('1002','456'), ('1003','999')");
    // One open date is written '03/01/2024'; read month first, it shows later as 01/03/2024 under
    // style 103. Account 2005 carries a time of day.
    server.execute(
        "insert into so1.dcl.indexreg values "
        "('2001','Padma','H1','o','03/01/2024','1100200','1 Hill Rd','Kothapeta','456789012345'), "
        "('2002','Ravi Teja','H2','c','2022-07-19','1100200','2 Hill Rd','Kothapeta',NULL), "
        "('2003','Padma','NS','o','2021-11-30','1100200','5 River Rd','Kothapeta',NULL), "
        "('2004','Kiran','NS','o','2020-01-02','1100200','6 River Rd','Kothapeta',NULL), "
        "('2005','Gopal','H1','o','2019-05-05 10:30:00','1100200','7 River Rd','Kothapeta',NULL)");
    // 2001 holds two cards, one with letters. '12345678901' has 11 digits and exceeds int.
    // '1234567890 ' has a trailing blank.
    server.execute("insert into so1.dcl.nregs_jobcard_acctno values ('2001','12A4'), ('2001','789'), "
                   "('2002','12345678901'), ('2005','1234567890 ')");
    // 3003 has status 'p', which the status lists include.
    server.execute(
        "insert into so2.dcl.indexreg values "
        "('3001','Sita','H1','o','2018-08-08','1100300','4 Gandhi St','Gandhi Nagar','567890123456'), "
        "('3002','Rama','H2','o','2017-09-09','1100300','5 Gandhi St','Gandhi Nagar',NULL), "
        "('3003','Rama Rao','H2','p','2016-10-10','1100300','6 Gandhi St','Gandhi Nagar',NULL)");
    // '456' repeats a card of post; '777' is held by two accounts here.
    server.execute("insert into so2.dcl.nregs_jobcard_acctno values ('3001','456'), ('3002','777'), ('3003','777')");
    server.execute("CREATE TABLE [nregavaq].[dbo].[finaclemaster]( [KX_Account_Number] [varchar](20) NULL, "
                   "[F_KX_Account_Number] [varchar](30) NULL, [Finacle_Account_Number] [varchar](20) NULL, [CIF_ID] "
                   "[varchar](15) NULL, [Scheme_Code] [varchar](10) NULL, [Scheme_Type] [varchar](10) NULL, [SOL_ID] "
                   "[varchar](8) NULL, [Name] [varchar](60) NULL) ON [PRIMARY]");
    server.execute("CREATE TABLE [nregavaq].[dbo].[Poinfo]( [Pocode] [varchar](15) NOT NULL, [POName] [varchar](50) "
                   "NULL, [sol_id] [varchar](8) NULL, [Status] [char](1) NULL) ON [PRIMARY]");
    // Three rows: one complete, one with an empty KX number, one with NULL numbers. The two delete
    // statements of the table each remove one of the last two.
    server.execute("insert into nregavaq.dbo.finaclemaster values "
                   "('5001','0716SB5001','5001','123456789','SBGEN','SBBAS','0716','Old Holder'), "
                   "('','0716SB','5002','123456789','SBGEN','SBBAS','0716','Blank Number'), "
                   "(NULL,'0716SB5003',NULL,'123456789','SBGEN','SBBAS','0716','No Number')");
    // Only the head office has Status 'Y', so the lookup for the sub office code finds nothing.
    server.execute("insert into nregavaq.dbo.Poinfo values ('1100100','Ramnagar H.O','0716','Y'), "
                   "('1100200','Kothapeta S.O','0716','N')");
}

// ---- the statement table -------------------------------------------------------------------

std::vector<Case> statementTable()
{
    // so3 is left out because it has no database.
    const Offices allThree = {{"1100100", "post"}, {"1100200", "so1"}, {"1100300", "so2"}};
    // One server runs every case in order, and each case sees what earlier ones did. A table check
    // returns nothing before its create and "1" after. Kivo rows are inserted, deleted, inserted,
    // truncated and inserted again, and the later affected counts (3 kivo rows, 4 pos rows) depend
    // on that. The refused master insert passes once the two bad cards are deleted from qor_temp.
    // Moving an entry breaks the cases after it.
    return {
        // Start-up and settings
        {"SELECT name FROM Master.Dbo.sysdatabases where name='nregavaq'", {"nregavaq"}},
        {"select a.pocategory,a.poname,b.pincode from post.dcl.default_po_name a, post.dcl.poinfo b where a.pocode = b.pocode ",
         {"H|Ramnagar H.O|531001"}},
        {"select pocode, poname from post.dcl.poinfo where pocategory='H'", {"1100100|Ramnagar H.O"}},
        {"SELECT pocategory FROM POST.DCL.DEFAULT_PO_NAME", {"H"}},
        // Working tables: Save variant first, then the start-up variant and the column migration
        {tableCheck("state_master"), {}},
        {createStateMasterSave, {}, -1},
        {createStateTempSave, {}, -1},
        {createKivoData, {}, -1},
        {createPos, {}, -1},
        {tableCheck("state_master"), {"1"}},
        {tableCheck("POs"), {"1"}},
        {tableCheck("QOR_TEMP"), {}},
        {"drop table post.dbo.state_master", {}, -1},
        {createStateMaster, {}, -1},
        {createQorTemp, {}, -1},
        {tableCheck("QOR_TEMP"), {"1"}},
        {" select 1 from post.INFORMATION_SCHEMA.COLUMNS where TABLE_NAME ='state_temp' and COLUMN_NAME = 'Gender' and DATA_TYPE = 'char' ",
         {"1"}},
        {"ALTER TABLE [post].[dbo].[state_temp] ALTER COLUMN [gender] [varchar](10)  NULL", {}, -1},
        {"ALTER TABLE [post].[dbo].[state_temp] ALTER COLUMN [month_of_enr] [varchar](10)  NULL", {}, -1},
        {"ALTER TABLE [post].[dbo].[state_temp] ALTER COLUMN [year_of_enr] [varchar](10)  NULL", {}, -1},
        {"ALTER TABLE [post].[dbo].[state_master] ALTER COLUMN [gender] [varchar](10)  NULL", {}, -1},
        {" select 1 from post.INFORMATION_SCHEMA.COLUMNS where TABLE_NAME ='state_temp' and COLUMN_NAME = 'Gender' and DATA_TYPE = 'char' ",
         {}},
        // Office-code list
        {"select * from post.dbo.kivo_data ", {}},
        {kivoRow("'Ramnagar H.O','Ramnagar H.O','531001','38673','1100100'"), {}, 1},
        {"delete from post.dbo.kivo_data", {}, 1},
        {kivoRow("'Ramnagar H.O','Ramnagar H.O','531001','38673','1100100'"), {}, 1},
        {"truncate table post.dbo.kivo_data", {}, -1},
        {"select * from post.dbo.kivo_data ", {}},
        {kivoRow("'Ramnagar H.O','Ramnagar H.O','531001','38673','1100100'"), {}, 1},
        {kivoRow("'Ramnagar H.O','Kothapeta S.O','531002','38674','1100200'"), {}, 1},
        {kivoRow("'Ramnagar H.O','Gandhi Nagar S.O','531003','38675','1100300'"), {}, 1},
        // Register of post offices
        {"truncate table post.dbo.pos", {}, -1},
        {"select a.poname,b.pincode from post.dcl.default_po_name a, post.dcl.poinfo b where a.pocode = b.pocode ",
         {"Ramnagar H.O|531001"}},
        {"insert into post.dbo.pos select a.pocode,a.poname,'post',a.pocategory,0,0,0,a.pincode,'531001','Ramnagar H.O' from post.dcl.poinfo a, post.dcl.default_po_name  b where a.pocode=b.pocode",
         {}, 1},
        {"insert into post.dbo.pos select a.pocode,a.poname,b.dbname,a.pocategory,0,0,0,a.pincode,'531001','Ramnagar H.O' from post.dcl.poinfo a, post.dcl.sodb_name b where a.pocode=b.pocode",
         {}, 3},
        {"select dbname,ob from post.dbo.POS", {"post|0", "so1|0", "so2|0", "so3|0"}},
        {"SELECT * FROM sysdatabases WHERE name = 'post' ", {"post"}},
        {"SELECT * FROM sysdatabases WHERE name = 'so3' ", {}},
        {"update post.dbo.pos set ob = 1 where dbname = 'post'", {}, 1},
        {"update post.dbo.pos set ob = 1 where dbname = 'so1'", {}, 1},
        {"update post.dbo.pos set ob = 1 where dbname = 'so2'", {}, 1},
        {"update post.dbo.pos set ob = 0 where dbname = 'so3'", {}, 1},
        {"select poname,COUNT(poname) as cou  from post.dbo.POs group by Poname having count(poname) > 1", {}},
        {"select pocode,poname from post.dbo.pos where pocata = 'H'", {"1100100|Ramnagar H.O"}},
        // Account index of every office database
        {"select dbname from post.dbo.pos where ob = 1", {"post", "so1", "so2"}},
        {"select * from so1.dbo.sysindexes  where id = (select id from so1.dbo.sysobjects where name = 'indexreg') and name = 'pk_ledger'",
         {}},
        {"create index pk_ledger on so1.dcl.indexreg (acctno)", {}, -1},
        {"select * from so1.dbo.sysindexes  where id = (select id from so1.dbo.sysobjects where name = 'indexreg') and name = 'pk_ledger'",
         {}, query, -1, 1},
        // HO and SO code matching
        {" select officename,pincode,Fundaracode from post.dbo.kivo_data where officename in (select honame from post.dbo.kivo_data group by honame)",
         {"Ramnagar H.O|531001|1100100"}},
        {"select poname,pocode from post.dbo.pos where pocata = 'H' and pocode = '1100100'", {"Ramnagar H.O|1100100"}},
        {"select vaqcode from post.dbo.kivo_data where officename = 'Ramnagar H.O' and fundaracode = '1100100'", {"38673"}},
        {"update post.dbo.kivo_data set arrow = 0", {}, 3},
        {"update  post.dbo.pos set allow = 0", {}, 4},
        {"update post.dbo.kivo_data set arrow =  1, fundaracode = '1100100' where vaqcode = '38673'", {}, 1},
        {"update post.dbo.pos set allow =  1, pocode  = '1100100' where poname = 'RAMNAGAR H.O                  '", {}, 1},
        {"select officename,pincode,fundaracode from post.dbo.kivo_data where arrow = 0 and honame = 'Ramnagar H.O' order by officename",
         {"Gandhi Nagar S.O|531003|1100300", "Kothapeta S.O|531002|1100200"}, query, 0},
        {"select poname,pocode from post.dbo.pos where pocata <> 'H' and pocode = '1100200'", {"Kothapeta S.O|1100200"}},
        {"update post.dbo.kivo_data set arrow =  1, fundaracode = '1100200' where vaqcode = '38674'", {}, 1},
        {"update post.dbo.pos set allow =  1, pocode  = '1100200' where poname = 'Kothapeta S.O                 '", {}, 1},
        {"update post.dbo.kivo_data set arrow =  1, fundaracode = '1100300' where vaqcode = '38675'", {}, 1},
        {"update post.dbo.pos set allow =  1, pocode  = '1100300' where poname = 'Gandhi Nagar S.O'", {}, 1},
        {"select poname,pocode from post.dbo.pos where allow = 0 and pocata <> 'H' order by poname", {"Old Town S.O|1100400"}},
        {"select officename,pincode,vaqcode from post.dbo.kivo_data where arrow = 0 and honame = 'Ramnagar H.O' order by officename", {}},
        // Mapping status report
        {"select a.poname ,pincode  from post.dcl.default_po_name a, post.dcl.poinfo b where a.pocode = b.pocode ",
         {"Ramnagar H.O|531001"}},
        {"select officename,pincode,vaqcode,fundaracode  from post.dbo.kivo_data where arrow = 1",
         {"Ramnagar H.O|531001|38673|1100100", "Kothapeta S.O|531002|38674|1100200", "Gandhi Nagar S.O|531003|38675|1100300"}},
        {"select officename,pincode,vaqcode from post.dbo.kivo_data where arrow = 0  and honame = 'Ramnagar H.O' and pincode = '531001' ", {}},
        {"select poname,pocode  from post.dbo.pos where allow = 0 ", {"Old Town S.O|1100400"}},
        {"select poname,pocode,dbname from post.dbo.pos ",
         {"Ramnagar H.O|1100100|post", "Kothapeta S.O|1100200|so1", "Gandhi Nagar S.O|1100300|so2", "Old Town S.O|1100400|so3"}},
        {"SELECT name FROM Master.Dbo.sysdatabases where name='so3'", {}},
        // SSP master file: checks, collection, import, master insert, difference reports
        {"select poname,pincode  from post.dcl.poinfo where pocategory = 'H'", {"Ramnagar H.O|531001"}},
        {"select poname,pocode,dbname from post.dbo.pos where allow = 0 ", {"Old Town S.O|1100400|so3"}},
        {checkA("post"), {}},
        {checkA("so1"), {"2001|12A4", "2002|12345678901"}},
        {checkB(allThree), {"2001|1100200|12A4", "2001|1100200|789"}, query, 0},
        {checkC(allThree), {"777|3002|1100300", "777|3003|1100300"}},
        {"select pocode,dbname from post.dbo.POs ",
         {"1100100|post", "1100200|so1", "1100300|so2", "1100400|so3"}},
        {"truncate table post.dbo.qor_temp", {}, -1},
        {checkD("post"), {}},
        {checkD("so1"), {"2002|Ravi Teja|1100200|12345678901", "2005|Gopal|1100200|1234567890"}},
        {"select pocode,dbname from post.dbo.POs where ob  = 1 and allow = 1 ", {"1100100|post", "1100200|so1", "1100300|so2"}},
        {qorTempInsert("post"), {}, 3},
        {qorTempInsert("so1"), {}, 4},
        {qorTempInsert("so2"), {}, 3},
        {"truncate table post.dbo.state_temp", {}, -1},
        {"truncate table post.dbo.state_master", {}, -1},
        {"SELECT SERVERPROPERTY('productversion')", {"15.0.2000.5"}},
        {"insert into post.dbo.state_temp values ('Guntur','07','Ward 1','Ramnagar MC','00012','Old Age Pension',1,123,'Lakshmi Devi','Ramaiah','Female',67,'3','2019')",
         {}, 1},
        {"insert into post.dbo.state_temp values ('Guntur','07','Ward 2','Ramnagar MC','00013','Old Age Pension','',456,'Suresh Kumar','Narayana','Male',71,'11','2018')",
         {}, 1},
        {"insert into post.dbo.State_temp (District,dis_code,Block_Name,Village_Name,Vil_Code_MC_code,Scheme,Scheme_Code,Ben_ID,Pensioner_name_english,F_H_Name_English,Gender,Age_at_the_time_of_Enrolment,MONTH_OF_ENR,YEAR_OF_ENR) values ('Guntur','07',NULL,'Ramnagar MC','00015','Old Age Pension','1','0000777',NULL,'','Male','80','','')",
         {}, 1},
        {"delete post.dbo.state_temp where Ben_ID = 777", {}, 1},
        {"insert into post.dbo.state_temp values ('Guntur','07','Ward 3','Ramnagar MC','00014','Widow Pension',2,555,'Kamala','Krishna','Female',59,'1','2020')",
         {}, 1},
        // While a pension ID holds letters (found by check A), the server cannot compare it with
        // Ben_ID: the master insert and the difference reports fail.
        refused(masterInsert("VOZE0000607", "40716352981"),
                "Conversion failed when converting the varchar value '12A4' to data type int."),
        refused(" select acctno,name,poname,convert(varchar(10),opendate,103) as opendate,actype,jobcardno from (select * from post.dbo.qor_temp  where jobcardno not in (select Ben_ID   from post.dbo.State_temp )) a inner join (select * from post.dbo.POs )b  on a.pocode = b.PoCode  order by jobcardno ",
                "Conversion failed when converting the varchar value '12A4' to data type int."),
        // Corrected in the savings bank and collected again, they run.
        {"delete from post.dbo.qor_temp where jobcardno in ('12A4', '12345678901')", {}, 2},
        {masterInsert("VOZE0000607", "40716352981"), {}, 3},
        {"select * from post.dbo.state_master",
         {"123|07|00012||Female||0|Lakshmi Devi|Ramaiah|P||1001|VOZE0000607|05/12/2026|123456789012|4|40716352981|38673|1100100|Lakshmi Devi",
          "456|07|00013||Male||0|Suresh Kumar|Narayana|P||1002|VOZE0000607|10/01/2025||5|40716352981|38673|1100100|Suresh Kumar",
          "456|07|00013||Male||0|Suresh Kumar|Narayana|P||3001|VOZE0000607|08/08/2018|567890123456|4|40716352981|38675|1100300|Sita"}},
        {" select acctno,name,poname,convert(varchar(10),opendate,103) as opendate,actype,jobcardno from (select * from post.dbo.qor_temp  where jobcardno not in (select Ben_ID   from post.dbo.State_temp )) a inner join (select * from post.dbo.POs )b  on a.pocode = b.PoCode  order by jobcardno ",
         {"1004|Venkat Reddy|Ramnagar H.O|28/02/2023|H1|", "2005|Gopal|Kothapeta S.O|05/05/2019|H1|1234567890",
          "3002|Rama|Gandhi Nagar S.O|09/09/2017|H2|777", "3003|Rama Rao|Gandhi Nagar S.O|10/10/2016|H2|777",
          "2001|Padma|Kothapeta S.O|01/03/2024|H1|789"},
         query, 5},
        {"select Ben_ID, District,Village_Name, scheme, Pensioner_name_english  from post.dbo.state_temp  where   Ben_ID  not in (select jobcardno   from post.dbo.qor_temp ) order by Ben_ID",
         {"555|Guntur|Ramnagar MC|Widow Pension|Kamala"}},
        // Nodal office: Finacle workbook and the nodal master file
        {"select KX_Account_Number,F_KX_Account_Number,Finacle_Account_Number,CIF_ID,SOL_ID from nregavaq.dbo.finaclemaster where finacle_account_number = '5001'",
         {"5001|0716SB5001|5001|123456789|0716"}},
        {"delete from nregavaq.dbo.finaclemaster where (kx_account_number = '' or f_kx_account_number = '' or Finacle_account_number = '')",
         {}, 1},
        {"delete nregavaq.dbo.Finaclemaster where KX_Account_Number is null or KX_Account_Number = '' or Finacle_Account_Number is null or Finacle_Account_Number = ''",
         {}, 1},
        {"select Pocode,POName,sol_id from nregavaq.dbo.Poinfo where Status = 'Y' and pocode = '1100100'  and sol_id = '0716'",
         {"1100100|Ramnagar H.O|0716"}},
        {"select Pocode,POName,sol_id from nregavaq.dbo.Poinfo where Status = 'Y' and pocode = '1100200'  and sol_id = '0716'", {}},
        {" insert into post.dbo.state_master  (   ben_unique_id,             Ben_ACNO,               IFSC_code,        AC_Opened_Date,                                Aadhar_No,       Mode_of_Disbursement, Head_PO_Bank_ACNO, VAQ_code,Fundara_Code,Correct_Pensioner_Name_Eng_if_applicable,ho_code,ho_name,      so_code,              so_name) values  ('9001','1234567890','VOZE0000607','12/05/2026','987654321098','4','40716352981','38673','1100100','Anand Kumar','133001','Zozuzu ZUZ','110010','Zozuzu ZUZ') ",
         {}, 1},
        {" insert into post.dbo.state_master  (ben_unique_id,Ben_ACNO,IFSC_code,AC_Opened_Date,Aadhar_No, Mode_of_Disbursement,Head_PO_Bank_ACNO,         VAQ_code,Fundara_Code,Correct_Pensioner_Name_Eng_if_applicable,ho_code,ho_name,so_code,so_name)   select ben_unique_id,Ben_ACNO,'VOZE0000607', AC_Opening_Date,Aadhar_No,Mode_of_Disbursement,'40716352981',vaqcode, Fundara_Code,Correct_Pensioner_Name_Eng_if_applicable,hocode,HoName,socode ,Poname  from  (select '9002' as ben_unique_id,'2234567890' as Ben_ACNO,'12/05/2026' as AC_Opening_Date,'876543210987' as Aadhar_No,'5' as Mode_of_Disbursement,'1100200' as Fundara_Code,'Meena' as Correct_Pensioner_Name_Eng_if_applicable,'0716' as SOLID) a , (select PoCode,Poname,socode,hocode,b.HoName as honame,vaqcode   from post.dbo.kivo_data a, post.dbo.pos b where a.fundaracode = b.pocode) b where a.fundara_code collate database_default = b.PoCode collate database_default ",
         {}, 1},
        {"insert into nregavaq.dbo.finaclemaster values ('2234567890','0716SB2234567890','2234567890','123456789','SBGEN','SBBAS','0716','Meena')",
         {}, 1},
        // Account-type conversion
        {"SELECT pocode,poname,pocategory FROM POST.DCL.DEFAULT_PO_NAME", {"1100100|Ramnagar H.O|H"}},
        {"select a.poname from post.dcl.poinfo a, post.dcl.sodb_name b where a.pocode=b.pocode",
         {"Kothapeta S.O", "Gandhi Nagar S.O", "Old Town S.O"}},
        {"select pocode,poname,dbname from post.dbo.pos where poname = 'Kothapeta S.O'", {"1100200|Kothapeta S.O|so1"}},
        {"select count(acctno) from so1.dcl.indexreg where actype = 'NS' and acctno in ('2003','2004','9999')", {"2"}},
        {"update so1.dcl.indexreg set actype = 'H1' where acctno in ('2003','2004','9999')", {}, 2},
        // Account type wise report
        {accountReport("post", "H1"), {"1001|Lakshmi Devi|05/12/2026|00123", "1004|Venkat Reddy|28/02/2023|"}},
        {accountCount("post", "H1"), {"2"}},
        {"select count(a.acctno)  as tacctno  from  (select acctno , name1 as name, opendate from  post.dcl.indexreg where actype = 'H2' ) a left outer join so1.dcl.nregs_jobcard_acctno  b on a.acctno = b.acctno",
         {"1"}},
        {accountReport("so1", "H1"),
         {"2001|Padma|01/03/2024|12A4", "2001|Padma|01/03/2024|789", "2003|Padma|30/11/2021|", "2004|Kiran|02/01/2020|",
          "2005|Gopal|05/05/2019 10:30:00|1234567890"}},
        // Duplicates report
        {duplicateAccounts({{"1100100", "post"}, {"1100200", "so1"}}), {"2001|1100200|12A4", "2001|1100200|789"}, query, 0},
        {duplicateJobcards({{"1100100", "post"}, {"1100300", "so2"}}),
         {"456|1002|1100100", "456|3001|1100300", "777|3002|1100300", "777|3003|1100300"}},
        {duplicateNames({{"1100100", "post"}, {"1100200", "so1"}}),
         {"Gopal|2005|1100200", "Kiran|2004|1100200", "Lakshmi Devi|1001|1100100", "Padma|2001|1100200",
          "Padma|2003|1100200", "Suresh Kumar|1002|1100100", "Venkat Reddy|1004|1100100"},
         query, 0},
        // A second office of the same name, written in another case, is a duplicate
        {"insert into post.dbo.pos values ('1100500','RAMNAGAR h.o ','so5','S',0,0,0,'531005','531001','Ramnagar H.O')", {}, 1},
        {"select poname,COUNT(poname) as cou  from post.dbo.POs group by Poname having count(poname) > 1", {}, query, -1, 1},
    };
}

// Reads every row with toTrimmedText, so trailing blanks of char columns do not count. When
// rowCount is set, only the number of rows is compared. Otherwise each actual row is cut to the
// width of the expected rows and joined with '|'. Both lists are sorted, so order only counts
// through orderedBy.
void checkQuery(EmbeddedServer& server, const Case& c)
{
    std::vector<std::vector<std::string>> actual;
    for (auto rows = server.query(c.statement); !rows->atEnd(); rows->next()) {
        std::vector<std::string> row;
        for (size_t i = 0; i < rows->columns().size(); ++i)
            row.push_back(rows->value(i).toTrimmedText());
        actual.push_back(row);
    }
    // Checked before any width handling, so a case with rowCount needs no rows listed.
    if (c.rowCount >= 0) {
        EXPECT_EQ(actual.size(), static_cast<size_t>(c.rowCount));
        return;
    }
    // Rows compare in as many columns as the expected rows list (they all list the same number).
    std::vector<std::string> expected = c.rows, seen;
    for (const auto& row : actual) {
        // The first expected row's field count sets the width for every row. With no rows
        // expected, the full row is kept, and any row returned then fails the comparison.
        size_t width = expected.empty() ? row.size() : split(expected.front()).size();
        std::string text;
        // min guards an actual row narrower than the expected width.
        for (size_t i = 0; i < std::min(width, row.size()); ++i)
            text += (i ? "|" : "") + row[i];
        seen.push_back(text);
    }
    // Checked before the sort below, which would hide the order. Each expected row must have the
    // column: at() throws otherwise. A seen row that is too short contributes "". For checkB, with
    // orderedBy 0, the acctno sequence must be 2001, 2001.
    if (c.orderedBy >= 0) {
        std::vector<std::string> expectedOrder, seenOrder;
        for (const auto& row : expected)
            expectedOrder.push_back(split(row).at(static_cast<size_t>(c.orderedBy)));
        for (const auto& row : seen) {
            auto fields = split(row);
            seenOrder.push_back(static_cast<size_t>(c.orderedBy) < fields.size() ? fields[static_cast<size_t>(c.orderedBy)] : "");
        }
        EXPECT_EQ(seenOrder, expectedOrder) << "order";
    }
    // Sorting both sides makes the comparison a multiset match: duplicates must appear as often as
    // listed.
    std::sort(expected.begin(), expected.end());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);
}

// Runs the cases in order through one of three paths. A refusal goes through execute and must
// throw. A query goes through checkQuery, and an action compares execute's count. Reaching the
// line after the try body means nothing was thrown, which fails only a refusal case. The catch
// compares "refused: " plus the message with the expected row, or with "" for any other case, so
// an unexpected SqlError fails and shows its message.
void runCases(EmbeddedServer& server, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // A refusal is exactly one expected row starting with refusedMark, the shape refused()
        // builds.
        bool refusal = c.rows.size() == 1 && c.rows.front().starts_with(refusedMark);
        try {
            if (refusal)
                server.execute(c.statement);
            else if (c.affected == query)
                checkQuery(server, c);
            else
                EXPECT_EQ(server.execute(c.statement), c.affected);
            // For a case that is not a refusal this is EXPECT_FALSE(false) and always passes.
            EXPECT_FALSE(refusal) << "the statement ran";
        } catch (const SqlError& error) {
            EXPECT_EQ(refusedMark + error.message(), refusal ? c.rows.front() : "") << error.message();
        }
    }
}

// Builds the savings-bank data, then sends the whole statement sequence in order on one server.
TEST(StatementTable, EveryStatementFormRunsAsWrittenAndGivesItsResult)
{
    pensora::test::TempDir dir;
    auto server = EmbeddedServer::open(dir.file("embedded-server.db"));
    buildSavingsBank(*server);
    runCases(*server, statementTable());
}

// ---- where office data differs from the demo: blanks, case, empty and odd values -------------

void buildOddOffice(EmbeddedServer& server)
{
    // Only post and so1 exist. The working tables are created directly in their start-up form,
    // without the sequence of the main table.
    for (const char* db : {"post", "so1"})
        server.execute(std::string("CREATE DATABASE ") + db);
    // createStateTempSave keeps Ben_ID as int, which the text-against-int cases below need.
    for (const auto& create : {createStateMaster, createStateTempSave, createKivoData, createPos, createQorTemp})
        server.execute(create);
    server.execute(createIndexreg("so1"));
    server.execute(createJobcards("so1"));
    // Account numbers and office codes carrying trailing blanks, types in lower case, an empty
    // pension ID.
    server.execute("insert into so1.dcl.indexreg values "
                   "('0012 ','Padma','H1','o','2024-03-01','1100200 ','1 Hill Rd','Kothapeta','456789012345'), "
                   "('0013','Kiran','h2','o','2020-01-02','1100200','6 River Rd','Kothapeta',NULL)");
    // '0013  ' has trailing blanks that must still match '0013'. '' is an empty card that converts
    // to 0 against int. '0014' has no indexreg row, but its 'x12' is still read by the statements
    // that scan the whole card table in checkRefusals.
    server.execute("insert into so1.dcl.nregs_jobcard_acctno values ('0012','123'), ('0013  ',''), ('0014','x12')");
    // Arrow 1 and the office's ob and allow set to 1 let masterInsert join this office.
    server.execute("insert into post.dbo.kivo_data values ('Ramnagar H.O','Kothapeta S.O','531002','38674','1100200',1)");
    // allow is 1, so the office counts as mapped.
    server.execute("insert into post.dbo.pos values ('1100200','Kothapeta S.O','so1','S',0,1,1,'110020','110010','Ramnagar H.O')");
    // Ben_ID 123 matches the card '123' of account '0012' once the text is converted to int.
    server.execute("insert into post.dbo.state_temp values ('Guntur','07','Ward 1','Ramnagar MC','00012','Old Age Pension',1,123,'Padma','Ramaiah','F',67,'3','2019')");
}

// Cases that pass only if comparisons follow the server's rules: case and trailing blanks ignored,
// text converted against int, dates read month first. The qor_temp copy gives 2 rows, because
// '0012 ' matches '0012' and 'h2' matches 'H2' in the IN list. '0014' has no account row and drops
// out.
std::vector<Case> fidelityTable()
{
    // The inserted Ben_ID 0 row joins the empty card, since '' converts to 0. A two-digit year 49
    // reads as 2049, shown day first by style 103.
    return {
        // Equality, IN and joins under the server's collation: case and trailing blanks do not count
        {qorTempInsert("so1"), {}, 2},
        {"select acctno, jobcardno from post.dbo.qor_temp", {"0012|123", "0013|"}},
        {masterInsert("VOZE0000607", "40716352981"), {}, 1},
        {"select ben_unique_id, Ben_ACNO, Fundara_Code from post.dbo.state_master", {"123|0012|1100200"}},
        // Text against int: the text is converted, '' to 0
        {"insert into post.dbo.state_temp (Ben_ID, Pensioner_name_english) values (0, 'Kiran')", {}, 1},
        {"select a.acctno, b.Pensioner_name_english from post.dbo.qor_temp a inner join post.dbo.state_temp b on a.jobcardno = b.Ben_ID",
         {"0012|Padma", "0013|Kiran"}},
        {"select Ben_ID from post.dbo.state_temp where Ben_ID in (select jobcardno from post.dbo.qor_temp) and Ben_ID = ''", {"0"}},
        {"select acctno from post.dbo.qor_temp where jobcardno = 123 or jobcardno in (0)", {"0012", "0013"}},
        {"select 1 where 'abc' = 'ABC '", {"1"}},
        {"select 1 where 'abc' in ('x', 'ABC ')", {"1"}},
        {"select x from (select 'ABC ' as x) a where x = 'abc'", {"ABC"}},
        {"select b.poname from (select 'kothapeta s.o ' as name) a inner join post.dbo.pos b on a.name = b.poname",
         {"Kothapeta S.O"}},
        {"select a.acctno from so1.dcl.indexreg a where a.acctno in (select '0012' union all select '0013 ')",
         {"0012", "0013"}},
        {"select count(*) from so1.dcl.indexreg a inner join (select '0012' as acctno union all select '0013 ') b on a.acctno = b.acctno",
         {"2"}},
        // Date text as a us_english login reads it: month first
        {"select convert(varchar(10), convert(datetime, '12/31/2024'), 103), convert(varchar(10), convert(datetime, '12/31/24'), 103), "
         "convert(varchar(10), convert(datetime, '20241231'), 103), convert(varchar(10), convert(datetime, '2024-12-31'), 103), "
         "convert(varchar(10), convert(datetime, 'Dec 31 2024'), 103), convert(varchar(19), convert(datetime, 'December 31, 2024 10:30PM'), 120)",
         {"31/12/2024|31/12/2024|31/12/2024|31/12/2024|31/12/2024|2024-12-31 22:30:00"}},
        {"insert into post.dbo.qor_temp (ACCTNO, OPENDATE) values ('0099', '1/2/49')", {}, 1},
        {"select convert(varchar(10), OPENDATE, 103) from post.dbo.qor_temp where ACCTNO = '0099'", {"02/01/2049"}},
    };
}

// Sends each statement through query and reads every row, so an error raised at any row counts. If
// the statement runs to the end, the case fails. Only SqlError is caught; any other exception
// leaves the test.
void checkRefusals(EmbeddedServer& server, const std::vector<Refusal>& refusals)
{
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.statement);
        try {
            for (auto rows = server.query(r.statement); !rows->atEnd(); rows->next()) {
            }
            ADD_FAILURE() << "the statement ran";
        } catch (const SqlError& error) {
            EXPECT_EQ(error.message(), r.message);
        }
    }
}

// Builds the odd office data, runs the agreeing cases, then the statements the server must refuse
// with its exact messages.
TEST(StatementTable, OfficeDataComparesConvertsAndNamesAsOnTheServer)
{
    pensora::test::TempDir dir;
    auto server = EmbeddedServer::open(dir.file("embedded-server.db"));
    buildOddOffice(*server);
    runCases(*server, fidelityTable());
    // Shared by day-first text such as '31/12/2024', read month first and giving month 31, and by
    // an impossible day such as the 30th of February.
    const std::string outOfRange =
        "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.";
    // 'x12' fails in a comparison, a join and a NOT IN subquery alike. '12345678901' fails with
    // the overflow message rather than the conversion one.
    checkRefusals(*server, {
        {"select convert(datetime, '31/12/2024')", outOfRange},
        {"select convert(datetime, 'Feb 30 2024')", outOfRange},
        {"insert into post.dbo.qor_temp (ACCTNO, OPENDATE) values ('0098', '31/12/2024')", outOfRange},
        {"select convert(datetime, 'tomorrow')", "Conversion failed when converting date and/or time from character string."},
        // Text against int converts the text, as the server does, or fails the statement
        {"select count(*) from post.dbo.state_temp where Ben_ID = '12A4'",
         "Conversion failed when converting the varchar value '12A4' to data type int."},
        {"select acctno from so1.dcl.nregs_jobcard_acctno where jobcardno = 123",
         "Conversion failed when converting the varchar value 'x12' to data type int."},
        {"select a.acctno from so1.dcl.nregs_jobcard_acctno a inner join post.dbo.state_temp b on b.Ben_ID = a.jobcardno",
         "Conversion failed when converting the varchar value 'x12' to data type int."},
        {"select Ben_ID from post.dbo.state_temp where Ben_ID not in (select jobcardno from so1.dcl.nregs_jobcard_acctno)",
         "Conversion failed when converting the varchar value 'x12' to data type int."},
        {"select Ben_ID from post.dbo.state_temp where Ben_ID = '12345678901'",
         "The conversion of the varchar value '12345678901' overflowed an int column."},
    });
}

// While PENSORA_SQL_TRACE names a file, every executed statement is written there as one line.
// Text outside ASCII gets an N prefix, and CR, LF and backslash are written as \r, \n and \\. For
// example, the second statement's source value CR LF followed by backslash-n traces as \r\n
// followed by \\n.
TEST(StatementTable, ValuesOutsideAsciiAreSentAsUnicodeLiteralsAndEachStatementTracedOnOneLine)
{
    pensora::test::TempDir dir;
    // The trace goes into the test's own temporary directory, so it starts empty and is removed
    // with it.
    const std::string trace = dir.file("trace.sql").string();
    // A UTF-8 byte sequence outside ASCII, used only to trigger the N prefix.
    const std::string guntur = "\xE0\xA4\x97\xE0\xA5\x81\xE0\xA4\x82\xE0\xA4\x9F\xE0\xA5\x82\xE0\xA4\xB0";
    auto server = EmbeddedServer::open(dir.file("embedded-server.db"));
    server->execute("CREATE DATABASE post");
    server->execute(createStateTempSave);
    // Set only after the setup statements, so they are not traced; the final 1 overwrites any
    // value already in the environment.
    setenv("PENSORA_SQL_TRACE", trace.c_str(), 1);
    // quoted() prepares the text for a literal; the statement is sent with a plain quote, and the
    // trace expects the N prefix added.
    server->execute("insert into post.dbo.state_temp (District, Ben_ID) values ('" + pensora::sql::quoted(guntur) + "', 1)");
    // A value holding a line break still makes one line of the trace.
    server->execute("insert into post.dbo.state_temp (District, Ben_ID)\nvalues ('Line\r\nbreak \\n', 2)");
    // Unset before the checks below, so their queries are not added to the file and it holds
    // exactly the two lines compared.
    unsetenv("PENSORA_SQL_TRACE");
    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "insert into post.dbo.state_temp (District, Ben_ID) values (N'" + guntur + "', 1)",
                         "insert into post.dbo.state_temp (District, Ben_ID)\\nvalues ('Line\\r\\nbreak \\\\n', 2)"}));
    // Both the upper-case N and the lower-case n prefix must match the stored value.
    runCases(*server, {{"select Ben_ID from post.dbo.state_temp where District = N'" + guntur + "'", {"1"}},
                       {"select Ben_ID from post.dbo.state_temp where District in (n'" + guntur + "', N'x')", {"1"}}});
}

// Names that are a keyword, contain '-', '@', '#' or ']', or lie outside ASCII must all work as a
// database prefix. The text databaseName returns is used wherever a database is named, and
// quoted(name) wherever the name is a string literal.
TEST(StatementTable, DatabasesOfAnyNameAreWrittenDelimitedAndServed)
{
    pensora::test::TempDir dir;
    auto server = EmbeddedServer::open(dir.file("embedded-server.db"));
    for (std::string name : {"select", "old-db", "@x", "#t", "\xE0\xA4\xA8\xE0\xA4\x97\xE0\xA4\xB0", "x]", "so1"}) {
        SCOPED_TRACE(name);
        // Used unchanged in CREATE DATABASE, in three-part table names and in the sysindexes and
        // sysobjects lookups.
        const std::string db = databaseName(name);
        server->execute("CREATE DATABASE " + db);
        server->execute("CREATE TABLE " + db + ".dcl.indexreg ([acctno] [varchar](20) NOT NULL, [actype] [varchar](3) NULL)");
        server->execute("insert into " + db + ".dcl.indexreg values ('1001','H1')");
        // The sysdatabases lookup must return the name as given, undelimited. The pk_ledger lookup
        // expects no row because the index is created only after these checks.
        runCases(*server, {{"select count(acctno) from " + db + ".dcl.indexreg where actype in ('H1','H2')", {"1"}},
                           {"SELECT name FROM Master.Dbo.sysdatabases where name='" + pensora::sql::quoted(name) + "'", {name}},
                           {"select * from " + db + ".dbo.sysindexes  where id = (select id from " + db +
                                ".dbo.sysobjects where name = 'indexreg') and name = 'pk_ledger'",
                            {}}});
        // Run after the lookup so each database also proves that CREATE INDEX accepts its
        // delimited name.
        server->execute("create index pk_ledger on " + db + ".dcl.indexreg (acctno)");
    }
}

// Each select list is checked in plain, TOP 1 and DISTINCT form. An unnamed expression has the
// name "", and a qualified column takes its bare name. An alias counts with or without AS and in
// brackets. isnull of a datetime with '' and a CASE yielding a datetime both keep the DateTime
// type.
TEST(StatementTable, ResultColumnsAreNamedAndTypedAsOnTheServer)
{
    pensora::test::TempDir dir;
    auto server = EmbeddedServer::open(dir.file("embedded-server.db"));
    server->execute("CREATE DATABASE post");
    server->execute(createQorTemp);
    server->execute("insert into post.dbo.qor_temp (ACCTNO, OPENDATE, jobcardno) values ('1001', '2024-03-01', '7')");
    // The trailing blank of each prefix keeps it apart from count(*).
    for (const char* top : {"", "top 1 ", "distinct "}) {
        auto rows = server->query(std::string("select ") + top +
                                  "count(*), a.jobcardno, isnull(OPENDATE,'') as opened, isnull(OPENDATE, ''), "
                                  "case when actype is null then OPENDATE end, 'P', jobcardno j, len(jobcardno) AS [n] "
                                  "from post.dbo.qor_temp a group by jobcardno, OPENDATE, actype");
        std::vector<std::string> names;
        std::vector<ValueType> types;
        for (const auto& column : rows->columns()) {
            names.push_back(column.name);
            types.push_back(column.type);
        }
        // Columns 0, 3, 4 and 5 are expressions without an alias, so their names are empty.
        EXPECT_EQ(names, (std::vector<std::string>{"", "jobcardno", "opened", "", "", "", "j", "n"})) << top;
        EXPECT_EQ(types[2], ValueType::DateTime) << top;
        EXPECT_EQ(types[3], ValueType::DateTime) << top;
        EXPECT_EQ(types[4], ValueType::DateTime) << top;
        // actype was never set, so the CASE column yields the stored open date, which must read
        // back as a DateTime value.
        EXPECT_EQ(rows->value(4), Value(DateTime{2024, 3, 1})) << top;
    }
}

}  // namespace
