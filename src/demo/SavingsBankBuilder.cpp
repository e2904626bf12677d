/*
 * Writes a generated savings bank onto a server as T-SQL. build first refuses a server that
 * already holds a database named post or nregavaq, and checks every office's database name. It
 * then creates post with the office tables, gives each sub office whose database is not marked
 * missing its own database and two account tables, and creates nregavaq last. Each table's rows
 * become parenthesised VALUES text through row and text, and insertRows sends them in batches of
 * rowsPerInsert_, one transaction per table. The head office's account tables live in post, so
 * only sub offices get a CREATE DATABASE.
 */
#include "demo/SavingsBankBuilder.h"

#include "demo/SavingsBankGenerator.h"
#include "sql/SqlText.h"

#include <stdexcept>

namespace pensora::demo {

namespace {

// Wraps the result of sql::quoted in single quotes, so every value goes into the statements as a
// string literal, numbers and dates included.
std::string text(const std::string& value) { return "'" + sql::quoted(value) + "'"; }

// An absent value becomes the bare keyword NULL rather than a quoted literal, so the column is
// left empty.
std::string textOrNull(const std::optional<std::string>& value) { return value ? text(*value) : "NULL"; }

// A comma is added only once out holds more than the opening parenthesis. Values from text and
// textOrNull are never empty, so this test is enough. Example: {'a','b'} gives ('a','b').
std::string row(std::initializer_list<std::string> values)
{
    std::string out = "(";
    for (const auto& value : values) {
        if (out.size() > 1)
            out += ",";
        out += value;
    }
    return out + ")";
}

}  // namespace

SavingsBankBuilder::SavingsBankBuilder(sql::Connection& server) : server_(server) {}

// Returns the same value that build wrote, so callers can compare the server's contents against
// it.
SavingsBank buildSavingsBank(sql::Connection& server, const DemoOptions& options)
{
    SavingsBank bank = generateSavingsBank(options);
    SavingsBankBuilder(server).build(bank);
    return bank;
}

// The database name is used as given; for the head office it is post, so the head office's
// accounts share a database with the office tables.
std::string SavingsBankBuilder::createIndexreg(const std::string& database)
{
    return "CREATE TABLE [" + database +
           "].[dcl].[indexreg]( [acctno] [varchar](20) NOT NULL, [name1] [varchar](50) NULL, "
           "[actype] [varchar](3) NULL, [acstatus] [varchar](2) NULL, [opendate] [datetime] NULL, "
           "[pocode] [varchar](15) NULL, [addr1] [varchar](50) NULL, [addr2] [varchar](50) NULL, "
           "[aadharid] [varchar](12) NULL) ON [PRIMARY]";
}

std::string SavingsBankBuilder::createJobcards(const std::string& database)
{
    return "CREATE TABLE [" + database +
           "].[dcl].[nregs_jobcard_acctno]( [acctno] [varchar](20) NOT NULL, [jobcardno] [varchar](30) NULL) "
           "ON [PRIMARY]";
}

void SavingsBankBuilder::build(const SavingsBank& bank)
{
    // Both names are checked before anything is created, so refusing a server that already holds
    // either database leaves it unchanged.
    for (const char* name : {"post", "nregavaq"}) {
        auto found = server_.query(std::string("SELECT name FROM master.dbo.sysdatabases WHERE name = '") + name + "'");
        if (!found->empty())
            throw std::runtime_error(std::string("The server already holds a database ") + name +
                                     "; a savings bank is built only on an empty server.");
    }
    // Runs over all offices before the first CREATE DATABASE, so a refused name stops the build
    // before the server has been changed.
    for (const auto& office : bank.offices)
        sql::databaseName(office.dbname);  // refuses a name that could not be a database

    // post must exist before writeOfficeTables and the head office's account tables, all of which
    // are created inside it.
    createDatabase("post");
    writeOfficeTables(bank);
    long long done = 0;
    for (const auto& office : bank.offices) {
        // The head office's database is post, which is created above. An office marked
        // databaseMissing gets neither a database nor tables, although writeOfficeTables has
        // already named it in sodb_name.
        if (!office.headOffice() && !office.databaseMissing) {
            createDatabase(office.dbname);
        }
        if (!office.databaseMissing) {
            server_.execute(createIndexreg(office.dbname));
            server_.execute(createJobcards(office.dbname));
            writeAccounts(office);
        }
        // done counts every office, skipped ones included, so the last call reports done equal to
        // total.
        if (progress_)
            progress_(++done, static_cast<long long>(bank.offices.size()));
    }
    writeNodalDatabase(bank);
}

void SavingsBankBuilder::createDatabase(const std::string& name) { server_.execute("CREATE DATABASE " + name); }

// Creates the three tables in post and then fills them. poinfo gets every office, sodb_name gets
// only sub offices, and default_po_name gets a single row for the installation office.
void SavingsBankBuilder::writeOfficeTables(const SavingsBank& bank)
{
    server_.execute(
        "CREATE TABLE [post].[dcl].[poinfo]( [pocode] [varchar](15) NOT NULL, [poname] [varchar](30) NULL, "
        "[pocategory] [char](1) NULL, [pincode] [varchar](6) NULL, "
        "CONSTRAINT [PK_poinfo] PRIMARY KEY CLUSTERED ([pocode] ASC)) ON [PRIMARY]");
    server_.execute(
        "CREATE TABLE [post].[dcl].[default_po_name]( [pocode] [varchar](15) NOT NULL, [poname] [varchar](30) NULL, "
        "[pocategory] [char](1) NULL) ON [PRIMARY]");
    server_.execute(
        "CREATE TABLE [post].[dcl].[sodb_name]( [pocode] [varchar](15) NOT NULL, [dbname] [varchar](50) NULL) "
        "ON [PRIMARY]");

    std::vector<std::string> offices, sodbs;
    for (const auto& office : bank.offices) {
        // The one-character category is turned into a string so it can be quoted like the other
        // values.
        std::string category(1, office.category);
        offices.push_back(row({text(office.code), text(office.name), text(category), text(office.pincode)}));
        if (!office.headOffice())
            sodbs.push_back(row({text(office.code), text(office.dbname)}));
    }
    insertRows("insert into post.dcl.poinfo (pocode, poname, pocategory, pincode) values ", offices);
    insertRows("insert into post.dcl.sodb_name (pocode, dbname) values ", sodbs);
    const Office& installation = bank.installation();
    server_.execute("insert into post.dcl.default_po_name (pocode, poname, pocategory) values (" + text(installation.code) +
                    "," + text(installation.name) + "," + text(std::string(1, installation.category)) + ")");
}

// Each account gives one indexreg row carrying the office's code as pocode, plus one
// nregs_jobcard_acctno row for each of its jobcards. An account with two jobcards therefore gets
// two rows, and one with none gets no row.
void SavingsBankBuilder::writeAccounts(const Office& office)
{
    std::vector<std::string> accounts, jobcards;
    accounts.reserve(office.accounts.size());
    for (const auto& account : office.accounts) {
        // The optional aadhaar goes through textOrNull, and the open date is written as the text
        // of opendate.iso().
        accounts.push_back(row({text(account.acctno), text(account.name), text(account.actype), text(account.acstatus),
                                text(account.opendate.iso()), text(office.code), text(account.addr1),
                                text(account.addr2), textOrNull(account.aadhaar)}));
        for (const auto& jobcard : account.jobcards)
            jobcards.push_back(row({text(account.acctno), text(jobcard)}));
    }
    const std::string& db = office.dbname;
    insertRows("insert into " + db +
                   ".dcl.indexreg (acctno, name1, actype, acstatus, opendate, pocode, addr1, addr2, aadharid) values ",
               accounts);
    insertRows("insert into " + db + ".dcl.nregs_jobcard_acctno (acctno, jobcardno) values ", jobcards);
}

// Creates nregavaq with its two dbo tables, then inserts the generator's nodal offices and the
// accounts listed in finacleAccounts.
void SavingsBankBuilder::writeNodalDatabase(const SavingsBank& bank)
{
    createDatabase("nregavaq");
    server_.execute(
        "CREATE TABLE [nregavaq].[dbo].[finaclemaster]( [KX_Account_Number] [varchar](20) NULL, "
        "[F_KX_Account_Number] [varchar](30) NULL, [Finacle_Account_Number] [varchar](20) NULL, "
        "[CIF_ID] [varchar](12) NULL, [Schm_Code] [varchar](5) NULL, [Schm_Type] [varchar](5) NULL, "
        "[SOL_ID] [varchar](8) NULL, [Acct_Name] [varchar](80) NULL) ON [PRIMARY]");
    server_.execute(
        "CREATE TABLE [nregavaq].[dbo].[Poinfo]( [Pocode] [varchar](15) NOT NULL, [POName] [varchar](50) NULL, "
        "[sol_id] [varchar](8) NULL, [Status] [char](1) NULL) ON [PRIMARY]");

    std::vector<std::string> offices, accounts;
    for (const auto& office : bank.nodalOffices)
        offices.push_back(row({text(office.pocode), text(office.poname), text(office.solId), text(office.status)}));
    for (const auto& account : bank.finacleAccounts)
        accounts.push_back(row({text(account.kxAccountNumber), text(account.fKxAccountNumber),
                                text(account.finacleAccountNumber), text(account.cifId), text(account.schemeCode),
                                text(account.schemeType), text(account.solId), text(account.name)}));
    insertRows("insert into nregavaq.dbo.Poinfo (Pocode, POName, sol_id, Status) values ", offices);
    insertRows("insert into nregavaq.dbo.finaclemaster (KX_Account_Number, F_KX_Account_Number, "
               "Finacle_Account_Number, CIF_ID, Schm_Code, Schm_Type, SOL_ID, Acct_Name) values ",
               accounts);
}

void SavingsBankBuilder::insertRows(const std::string& intoClause, const std::vector<std::string>& rows)
{
    // An empty list sends nothing: no transaction is opened and no empty VALUES statement is
    // built.
    if (rows.empty())
        return;
    // Every batch of one table runs in this single transaction, and commit comes only after the
    // last batch.
    sql::Transaction transaction(server_);
    // A setting of zero or below is raised to one row per statement. Example: 250 rows at 100 per
    // insert give three statements, of 100, 100 and 50 rows.
    const size_t batch = static_cast<size_t>(std::max(1, rowsPerInsert_));
    for (size_t first = 0; first < rows.size(); first += batch) {
        std::string statement = intoClause;
        for (size_t i = first; i < std::min(rows.size(), first + batch); ++i) {
            if (i > first)
                statement += ",";
            statement += rows[i];
        }
        server_.execute(statement);
    }
    transaction.commit();
}

}  // namespace pensora::demo
