// Measures the embedded server against SQLite used directly, on the same data:
//  1. the master insert of the SSP master-file run (beneficiary list joined with the collected
//     accounts, the office-code list and the register of offices into State_master);
//  2. single-row inserts into a table with char, varchar, int and datetime columns, each sent as
//     statement text (the embedded server rewrites every one of them; SQLite parses every one).
// Prints both times and their ratios; exits non-zero when a ratio is beyond its bound.

#include "demo/BeneficiaryWorkbook.h"
#include "demo/SavingsBank.h"
#include "demo/SavingsBankGenerator.h"
#include "sql/EmbeddedServer.h"
#include "sql/SqlText.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using pensora::sql::EmbeddedServer;


namespace {

// Defaults for a district-sized run: 60 offices, 300000 accounts and 65000 beneficiaries, 5 timed
// master inserts, 5000 single-row inserts. The seed is fixed, so every run generates the same
// rows.
struct Options {
    int offices = 60;
    int accounts = 300000;
    int beneficiaries = 65000;
    int repeat = 5;
    int inserts = 5000;
    unsigned long long seed = 2026;
};

// Reads arguments as name/value pairs, such as "--inserts 2000 --repeat 3". A name with no value
// after it is ignored because the loop needs i + 1 < argc. atoll turns a non-numeric value into 0.
// An unknown name throws, which main reports with exit code 2.
Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        long long value = std::atoll(argv[i + 1]);
        if (name == "--offices")
            options.offices = static_cast<int>(value);
        else if (name == "--accounts")
            options.accounts = static_cast<int>(value);
        else if (name == "--beneficiaries")
            options.beneficiaries = static_cast<int>(value);
        else if (name == "--repeat")
            options.repeat = static_cast<int>(value);
        else if (name == "--inserts")
            options.inserts = static_cast<int>(value);
        else if (name == "--seed")
            options.seed = static_cast<unsigned long long>(value);
        else
            throw std::runtime_error("unknown option " + name);
    }
    return options;
}

// Wall-clock seconds of one call to work, measured on the steady clock so that changes to the
// system clock cannot skew it.
double seconds(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The rows the working tables hold before the master insert, as SQL value lists.
struct WorkingData {
    // Each string is one parenthesised row, ready to be joined after "values". The same strings
    // fill both engines, so both hold identical data before the master insert.
    std::vector<std::string> qorTemp, stateTemp, kivoData, pos;
};

// Makes a single-quoted SQL string literal from sql::quoted's result.
std::string text(const std::string& value) { return "'" + pensora::sql::quoted(value) + "'"; }

// Generates the bank from the options and seed, then builds the rows. Each office gives one pos
// row and one kivo_data row, each of its accounts gives one qor_temp row, and each beneficiary
// gives one state_temp row.
WorkingData makeWorkingData(const Options& options)
{
    pensora::demo::DemoOptions demo;
    demo.offices = options.offices;
    demo.accounts = options.accounts;
    demo.seed = options.seed;
    pensora::demo::SavingsBank bank = pensora::demo::generateSavingsBank(demo);
    // State_master keeps office names in char(20): longer names would stop the insert with a
    // truncation error on any server, so the benchmark's offices keep theirs within 20.
    for (auto& office : bank.offices)
        office.name = office.name.substr(0, 20);
    // Every pos row takes the head office's pincode and name in its last two columns, and every
    // kivo_data row starts with the head office's name.
    const auto& ho = bank.headOffice();
    WorkingData data;
    for (const auto& office : bank.offices) {
        // Columns in POs order: code, name, dbname, category, transit_days 0, ob 1, Allow 1,
        // socode (the office's pincode), hocode (the head office's pincode), HoName.
        data.pos.push_back("(" + text(office.code) + "," + text(office.name) + "," + text(office.dbname) + ",'" +
                           std::string(1, office.category) + "',0,1,1," + text(office.pincode) + "," +
                           text(ho.pincode) + "," + text(ho.name) + ")");
        // FundaraCode is the office code. The master insert joins kivo_data.fundaracode to
        // pos.pocode, and that join is what attaches vaqcode and the office names to each account.
        data.kivoData.push_back("(" + text(ho.name) + "," + text(office.name) + "," + text(office.pincode) + "," +
                                text(office.vaqcode) + "," + text(office.code) + ",1)");
        for (const auto& account : office.accounts) {
            // Every account is collected here, whatever its type: the join sees 300,000 rows.
            std::string jobcard = account.jobcards.empty() ? "" : account.jobcards.front();
            // A run stops at the pension-ID checks while a jobcard holds anything but up to ten
            // digits (the server could not compare it with Ben_ID): collected ones were corrected.
            if (jobcard.size() > 10 || jobcard.find_first_not_of("0123456789") != std::string::npos)
                jobcard.clear();
            // name is cut to 30 characters for varchar(30). Any actype other than H1 becomes H2,
            // and the master insert maps H1 to mode '4' and everything else to '5'.
            data.qorTemp.push_back("(" + text(account.acctno) + "," + text(account.name.substr(0, 30)) + "," +
                                   text(office.code) + "," + text(account.opendate.iso()) + "," +
                                   text(account.actype == "H1" ? "H1" : "H2") + "," + text(jobcard.substr(0, 12)) +
                                   "," + text(account.aadhaar.value_or("")) + ")");
        }
    }
    // Beneficiaries are drawn from the same generated bank and seed, so their Ben_IDs can meet the
    // accounts' jobcard numbers in the join.
    auto beneficiaries = pensora::demo::beneficiariesFor(bank, options.beneficiaries, options.seed);
    // The codes are cut to fit their columns: districtCode % 100 gives two digits for char(2)
    // (1234 becomes '34'), localityCode % 100000 gives five digits for char(5), and schemeCode %
    // 256 stays within tinyint's 0 to 255. benId is written unquoted because Ben_ID is an int
    // column.
    for (const auto& b : beneficiaries)
        data.stateTemp.push_back("(" + text(b.district) + ",'" + std::to_string(b.districtCode % 100) + "'," +
                                 text(b.area) + "," + text(b.locality) + ",'" +
                                 std::to_string(b.localityCode % 100000) + "'," + text(b.scheme) + "," +
                                 std::to_string(b.schemeCode % 256) + "," + b.benId + "," + text(b.name) + "," +
                                 text(b.fatherOrHusband) + "," + text(b.gender) + "," + std::to_string(b.age) +
                                 ",'" + std::to_string(b.monthOfEnrolment) + "','" +
                                 std::to_string(b.yearOfEnrolment) + "')");
    return data;
}

// ---- the embedded server -------------------------------------------------------------------

const char* embeddedTables[] = {
    "CREATE TABLE post.[dbo].[State_master]( [ben_unique_id] [int] NULL, [dis_code] [char](2) NULL, "
    "[Vil_Code_MC_code] [char](5) NULL, [Pensioner_name_hindi] [nvarchar](50) NULL, [Gender] [varchar](10) NULL, "
    "[F_H_name_hindi] [nvarchar](50) NULL, [Pension_code] [tinyint] NULL, [Pensioner_Name_Eng] [varchar](50) NULL, "
    "[F_H_Name_Eng] [varchar](50) NULL, [AC_opened_at_Bank_or_PO] [char](1) NULL, [Code_of_Bank_or_PO] [char](20) "
    "NULL, [Ben_ACNO] [varchar](20) NULL, [IFSC_code] [char](13) NULL, [AC_Opened_Date] [datetime] NULL, "
    "[Aadhar_No] [char](12) NULL, [Mode_of_Disbursement] [varchar](20) NULL, [Head_PO_Bank_ACNO] [nchar](20) NULL, "
    "[VAQ_code] [varchar](6) NULL, [Fundara_Code] [varchar](15) NULL, [Correct_Pensioner_Name_Eng_if_applicable] "
    "[nvarchar](50) NULL, [Correct_F_H_Name_Eng_if_applicable] [nvarchar](50) NULL, [BPL] [char](1) NULL, "
    "[BPL_card_Number] [varchar](20) NULL, [Religion] [varchar](20) NULL, [category] [char](2) NULL, [ho_code] "
    "[char](10) NULL, [ho_name] [char](20) NULL, [so_code] [char](10) NULL, [so_name] [char](20) NULL, "
    "[CreatedDate] [datetime] NULL) ON [PRIMARY]",
    "CREATE TABLE post.[dbo].[State_temp]( [District] [nvarchar](50) NULL, [dis_code] [char](2) NULL, [Block_Name] "
    "[nvarchar](50) NULL, [Village_Name] [nvarchar](50) NULL, [Vil_Code_MC_code] [char](5) NULL, [Scheme] "
    "[nvarchar](50) NULL, [Scheme_Code] [tinyint] NULL, [Ben_ID] [int] NULL, [Pensioner_name_english] [varchar](50) "
    "NULL, [F_H_Name_English] [varchar](50) NULL, [Gender] [varchar](10) NULL, [Age_at_the_time_of_Enrolment] [int] "
    "NULL, [MONTH_OF_ENR] [varchar](10) NULL, [YEAR_OF_ENR] [varchar](10) NULL) ON [PRIMARY]",
    "CREATE TABLE post.[dbo].[kivo_data]( [HoName] [varchar](35) NULL, [OfficeName] [varchar](35) NULL, [Pincode] "
    "[varchar](6) NULL, [vaqcode] [varchar](6) NULL, [FundaraCode] [varchar](20) NULL, [Arrow] [int] NULL) ON "
    "[PRIMARY]",
    "CREATE TABLE post.[dbo].[POs]( [PoCode] [varchar](20) NULL,[Poname] [varchar](30) NULL,[dbname] [varchar](50) "
    "NULL, [pocata] [char](1) NULL,[transit_days] [int] NULL,[ob] [int] NULL, [Allow] [int] NULL,[socode] "
    "[varchar](6) NULL,[hocode] [varchar](6) NULL, [HoName] [varchar](30) NULL) ON [PRIMARY]",
    "CREATE TABLE post.[dbo].[QOR_TEMP]( [ACCTNO] [varchar](20) NULL, [name] [varchar](30) NULL, [pocode] "
    "[varchar](15) NULL, [OPENDATE] [datetime] NULL, [actype] [varchar](3) NULL, [jobcardno] [varchar](12) NULL, "
    "[aadharid] [char](12) NULL) ON [PRIMARY]",
};

// Builds one statement text for both engines. isnull names the null-replacing function ("isnull"
// for the embedded server, "ifnull" for SQLite), and prefix qualifies the tables ("post.dbo." or
// ""). The statement joins state_temp to qor_temp on ben_id = jobcardno, then joins the result to
// the kivo_data/pos pair on pocode. ifsc and acno are written in as literals in every row.
std::string masterInsert(const std::string& ifsc, const std::string& acno, const char* isnull, const char* prefix)
{
    // Puts the engine's prefix in front of a table name, so "post.dbo." plus "qor_temp" gives
    // post.dbo.qor_temp.
    auto t = [&](const char* table) { return std::string(prefix) + table; };
    std::string i = isnull;
    return std::string(" insert into ") + t("state_master") + " " +
           " (ben_unique_id,dis_code,vil_code_mc_code,Pensioner_name_hindi,gender,F_H_name_hindi,Pension_code,Pensioner_Name_Eng," +
           " F_H_Name_Eng,AC_opened_at_Bank_or_PO,Code_of_Bank_or_PO,Ben_ACNO,IFSC_code,AC_Opened_Date,Aadhar_No," +
           " Mode_of_Disbursement,Head_PO_Bank_ACNO,VAQ_code,Fundara_Code,Correct_Pensioner_Name_Eng_if_applicable," +
           " Correct_F_H_Name_Eng_if_applicable,BPL,BPL_card_Number,Religion,category,ho_code,ho_name,so_code,so_name)" +
           " select " + i + "(ben_id,'') as ben_id, " + i + "(dis_code,'') as dis_code," + i +
           "(vil_code_mc_code,'') as vil_code_mc_code,'' as Pensioner_name_hindi," + i +
           "(gender,'') as gender,'' as F_H_name_hindi," + " '' as Pension_code, " + i +
           "(pensioner_name_english,'') as  Pensioner_Name_Eng," + i +
           "(F_h_name_English,'') as  F_H_Name_Eng,'P' as AC_opened_at_Bank_or_PO," +
           " '' as Code_of_Bank_or_PO, acctno as Ben_ACNO,'" + ifsc + "' as IFSC_code, opendate as AC_Opened_Date," +
           " " + i + "(aadharid,'') as Aadhar_No,(case when actype = 'H1' then '4' else '5' end) as Mode_of_Disbursement," +
           " '" + acno + "' as Head_PO_Bank_ACNO, vaqcode as VAQ_code, a.pocode as Fundara_Code," + " " + i +
           "(name,'') as Correct_Pensioner_Name_Eng_if_applicable,'' as Correct_F_H_Name_Eng_if_applicable, '' as BPL," +
           " '' as BPL_card_Number,'' as Religion,'' as category,hocode as ho_code , honame as ho_name, socode as so_code," +
           " Poname as so_name  from" + " (select * from" +
           " (select ben_id,dis_code,vil_code_mc_code,pensioner_name_english,F_h_name_English,gender from " +
           t("State_temp") + " ) a inner join" + " ( select * from " + t("qor_temp") + " )  b ON" +
           " a.ben_id = b.jobcardno) a inner join" +
           " (select PoCode,Poname,socode,hocode,b.HoName as honame,vaqcode   from " + t("kivo_data") + " a, " +
           t("pos") + " b where a.fundaracode = b.pocode" + "   ) b on a.pocode = b.PoCode ";
}

// Creates database post and its five tables, then loads each table inside a transaction of its
// own. The load is untimed; only the master insert that follows is measured.
void fillEmbedded(EmbeddedServer& server, const WorkingData& data)
{
    server.execute("CREATE DATABASE post");
    for (const char* create : embeddedTables)
        server.execute(create);
    auto load = [&](const std::string& table, const std::vector<std::string>& rows) {
        pensora::sql::Transaction transaction(server);
        // Sends 500 rows per statement. At the defaults, 300000 accounts take 600 statements and
        // 65000 beneficiaries take 130; a last partial batch takes whatever rows remain.
        for (size_t i = 0; i < rows.size(); i += 500) {
            std::string statement = "insert into post.dbo." + table + " values ";
            for (size_t k = i; k < std::min(rows.size(), i + 500); ++k)
                statement += (k == i ? "" : ",") + rows[k];
            // Rethrows with the table's name, so a failed load says which table's rows were
            // refused.
            try {
                server.execute(statement);
            } catch (const std::exception& error) {
                throw std::runtime_error("loading " + table + ": " + error.what());
            }
        }
        transaction.commit();
    };
    load("qor_temp", data.qorTemp);
    load("state_temp", data.stateTemp);
    load("kivo_data", data.kivoData);
    load("pos", data.pos);
}

// ---- SQLite used directly ------------------------------------------------------------------

class Native {
public:
    // Opens the file with WAL journaling and synchronous NORMAL.
    explicit Native(const fs::path& file)
    {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
        exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
    }
    ~Native() { sqlite3_close(db_); }

    void exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message + " in: " + sql.substr(0, 200));
        }
    }
    // Returns the single value of count(*) for the table.
    long long count(const std::string& table)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, ("select count(*) from " + table).c_str(), -1, &statement, nullptr);
        sqlite3_step(statement);
        long long result = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* db_ = nullptr;
};

// Mirrors the embedded tables with SQLite types: char, varchar and datetime columns become TEXT
// and int columns become INTEGER. The rows are loaded in the same 500-row batches inside
// BEGIN/COMMIT, so both engines start from equal contents.
void fillNative(Native& native, const WorkingData& data)
{
    native.exec(
        "CREATE TABLE state_master (ben_unique_id INTEGER, dis_code TEXT, Vil_Code_MC_code TEXT, "
        "Pensioner_name_hindi TEXT, Gender TEXT, F_H_name_hindi TEXT, Pension_code INTEGER, Pensioner_Name_Eng TEXT, "
        "F_H_Name_Eng TEXT, AC_opened_at_Bank_or_PO TEXT, Code_of_Bank_or_PO TEXT, Ben_ACNO TEXT, IFSC_code TEXT, "
        "AC_Opened_Date TEXT, Aadhar_No TEXT, Mode_of_Disbursement TEXT, Head_PO_Bank_ACNO TEXT, VAQ_code TEXT, "
        "Fundara_Code TEXT, Correct_Pensioner_Name_Eng_if_applicable TEXT, Correct_F_H_Name_Eng_if_applicable TEXT, "
        "BPL TEXT, BPL_card_Number TEXT, Religion TEXT, category TEXT, ho_code TEXT, ho_name TEXT, so_code TEXT, "
        "so_name TEXT, CreatedDate TEXT);"
        "CREATE TABLE state_temp (District TEXT, dis_code TEXT, Block_Name TEXT, Village_Name TEXT, "
        "Vil_Code_MC_code TEXT, Scheme TEXT, Scheme_Code INTEGER, Ben_ID INTEGER, Pensioner_name_english TEXT, "
        "F_H_Name_English TEXT, Gender TEXT, Age_at_the_time_of_Enrolment INTEGER, MONTH_OF_ENR TEXT, YEAR_OF_ENR "
        "TEXT);"
        "CREATE TABLE kivo_data (HoName TEXT, OfficeName TEXT, Pincode TEXT, vaqcode TEXT, FundaraCode TEXT, Arrow "
        "INTEGER);"
        "CREATE TABLE pos (PoCode TEXT, Poname TEXT, dbname TEXT, pocata TEXT, transit_days INTEGER, ob INTEGER, "
        "Allow INTEGER, socode TEXT, hocode TEXT, HoName TEXT);"
        "CREATE TABLE qor_temp (ACCTNO TEXT, name TEXT, pocode TEXT, OPENDATE TEXT, actype TEXT, jobcardno TEXT, "
        "aadharid TEXT);");
    auto load = [&](const std::string& table, const std::vector<std::string>& rows) {
        native.exec("BEGIN");
        for (size_t i = 0; i < rows.size(); i += 500) {
            std::string statement = "insert into " + table + " values ";
            for (size_t k = i; k < std::min(rows.size(), i + 500); ++k)
                statement += (k == i ? "" : ",") + rows[k];
            native.exec(statement);
        }
        native.exec("COMMIT");
    };
    load("qor_temp", data.qorTemp);
    load("state_temp", data.stateTemp);
    load("kivo_data", data.kivoData);
    load("pos", data.pos);
}

// Builds one row from its index. For i = 37 it gives ('C0000037', 'Holder 37', 259, '2012-02-10').
// The day is capped at 28, so every generated date is valid in every month.
std::string singleRowValues(int i)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "('C%07d', 'Holder %d', %d, '%04d-%02d-%02d')", i, i, i * 7,
                  2000 + i % 25, 1 + i % 12, 1 + i % 28);
    return buffer;
}

// Prints both times and returns whether embedded/native is within the bound. For example, 0.9 s
// against 0.6 s is a ratio of 1.50, which is within a bound of 1.5.
bool report(const char* what, double embedded, double native, double bound)
{
    double ratio = embedded / native;
    bool within = ratio <= bound;
    std::printf("%-22s embedded %9.4f s   sqlite %9.4f s   ratio %.2f (bound %.1f) %s\n", what, embedded, native,
                ratio, bound, within ? "within bound" : "BEYOND BOUND");
    return within;
}

}  // namespace

// Exits 0 when the row counts match and every ratio is within its bound, 1 when they are not, and
// 2 when anything throws.
int main(int argc, char** argv)
{
    try {
        Options options = parse(argc, argv);
        // The process id in the name keeps runs that happen at the same time out of each other's
        // folders.
        fs::path dir = fs::temp_directory_path() / ("pensora-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Declared before the server and the native database, so it is destroyed after them: their
        // files are closed before the folder is removed, whether the try block returns or throws.
        struct Cleanup {
            fs::path dir;
            ~Cleanup() { fs::remove_all(dir); }
        } cleanup{dir};

        std::printf("generating %d offices, %d accounts, %d beneficiaries (seed %llu)\n", options.offices,
                    options.accounts, options.beneficiaries, options.seed);
        WorkingData data = makeWorkingData(options);
        auto server = EmbeddedServer::open(dir / "embedded-server.db");
        fillEmbedded(*server, data);
        Native native(dir / "native.db");
        fillNative(native, data);
        std::printf("qor_temp %zu rows, state_temp %zu rows\n", data.qorTemp.size(), data.stateTemp.size());

        // Both statements use the same IFSC code and head-office account number, so the two
        // engines produce the same rows.
        const std::string embeddedInsert = masterInsert("VOZE0000607", "40716352981", "isnull", "post.dbo.");
        const std::string nativeInsert = masterInsert("VOZE0000607", "40716352981", "ifnull", "");
        double bestEmbedded = 1e9, bestNative = 1e9;
        // Each round first empties state_master, so every timed insert starts from an empty table
        // and the final counts come from exactly one insert. Embedded and native rounds alternate
        // so both meet the same load on the machine.
        for (int round = 0; round < options.repeat; ++round) {
            server->execute("truncate table post.dbo.state_master");
            bestEmbedded = std::min(bestEmbedded, seconds([&] { server->execute(embeddedInsert); }));
            native.exec("delete from state_master");
            bestNative = std::min(bestNative, seconds([&] { native.exec(nativeInsert); }));
        }
        // A missing count becomes -1, which fails the check below that the count is above zero.
        long long embeddedRows = server->query("select count(*) from post.dbo.state_master")->value(0).toInteger().value_or(-1);
        long long nativeRows = native.count("state_master");
        std::printf("master insert rows: embedded %lld, sqlite %lld\n", embeddedRows, nativeRows);
        // The timings only count if both engines produced the same non-zero number of master rows.
        bool ok = embeddedRows == nativeRows && embeddedRows > 0;
        // report is called before && ok, so its line is printed even when ok is already false.
        ok = report("master insert", bestEmbedded, bestNative, 1.5) && ok;

        server->execute("CREATE TABLE post.[dbo].[bench_single]( [code] [char](10) NULL, [name] [varchar](30) NULL, "
                        "[amount] [int] NULL, [opened] [datetime] NULL) ON [PRIMARY]");
        native.exec("CREATE TABLE bench_single (code TEXT, name TEXT, amount INTEGER, opened TEXT)");
        // Short rounds alternate between the two so that both meet the same machine load; the best
        // round of each counts.
        const int rounds = 20;
        // With the default 5000 inserts this is 250 per round. Fewer than 20 inserts still gives 1
        // per round.
        int perRound = std::max(1, options.inserts / rounds);
        double embeddedSingle = 1e9, nativeSingle = 1e9;
        // next moves on by perRound each round, so every round inserts new values instead of
        // repeating the ones before it.
        for (int round = 0, next = 0; round < rounds; ++round, next += perRound) {
            embeddedSingle = std::min(embeddedSingle, seconds([&] {
                for (int i = next; i < next + perRound; ++i)
                    server->execute("insert into post.dbo.bench_single values " + singleRowValues(i));
            }));
            nativeSingle = std::min(nativeSingle, seconds([&] {
                for (int i = next; i < next + perRound; ++i)
                    native.exec("insert into bench_single values " + singleRowValues(i));
            }));
        }
        // The best round times 20 estimates the whole run of inserts, so that the per-insert
        // figures below divide by the full count.
        embeddedSingle *= rounds;
        nativeSingle *= rounds;
        std::printf("single-row inserts: %d each, embedded %.1f us, sqlite %.1f us per insert\n", options.inserts,
                    embeddedSingle / options.inserts * 1e6, nativeSingle / options.inserts * 1e6);
        // The single-row bound is 2.0, looser than the master insert's 1.5.
        ok = report("single-row insert", embeddedSingle, nativeSingle, 2.0) && ok;
        return ok ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        return 2;
    }
}
