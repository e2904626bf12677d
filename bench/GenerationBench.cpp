// The district run of the SSP master file through `pensora-cli generate`, against the physical
// floor measured in the same run on the same data: the sheet read by the bare library (FreeXL for
// .xls; for .xlsx the sheet part inflated alone, libzip without XML), native SQLite running the same
// account collection, workbook load and master join on native copies of the tables and reading
// the master rows back, and the run's own XML part bytes written with one write().
//
//   bench_GenerationBench [OFFICES] [ACCOUNTS] [ROWS] [RUNS]     (defaults 60 300000 65000 3)
//
// Makes two demo folders, ACCOUNTS and twice as many accounts over the same offices with a
// workbook of ROWS beneficiaries (also written as .xls, by python3-xlwt), maps their offices as
// an operator does (server-details, startup, import-codes, match-ho, match-so --all,
// bank-details), then times RUNS runs of generate per folder and workbook format, each followed
// by a measurement of the floor, and keeps the best of each, with the peak resident memory of the
// command (its children included). Targets: every run within 2 times its floor (both sizes, both
// formats) and under 200 MB, and twice the accounts within 2.2 times the time, judged on CPU
// time (wall-clock time is printed beside it, and on a quiet machine the two agree).
// With PENSORA_BENCH_DIR set, the folders are kept there and reused by later runs. Run it niced
// on a quiet machine: build/bench/bench_GenerationBench
#include "BenchProcess.h"
#include "SheetFloor.h"

#include "demo/DemoFolder.h"
#include "sql/SqliteHandle.h"
#include "workbook/WorkbookReader.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace pensora;

using namespace pensora::bench;

namespace {

// A demo folder with its offices mapped and its bank details saved, ready for generate.
void prepare(const fs::path& home, int offices, int accounts, int rows)
{
    if (fs::exists(home / "bench-ready"))
        return;
    std::cout << "Making " << home.string() << ": " << offices << " offices, " << accounts << " accounts, " << rows
              << " beneficiaries..." << std::endl;
    demo::DemoOptions options;
    options.offices = offices;
    options.accounts = accounts;
    options.beneficiaries = rows;
    inChild([&] {
        demo::makeDemoFolder(home, options, true);
        return Times{0, 0};
    });
    mapOffices(home, "EMBEDDED");
    run({"/usr/bin/python3", referenceScript.string(), "xls-from-xlsx", (home / demo::DemoFolder::workbookFileName).string(),
         (home / "beneficiaries.xls").string()},
        home / "bench.log");
    std::ofstream(home / "bench-ready") << "ready\n";
}

// ---- the floor -------------------------------------------------------------------------------

// The server's comparison, so that the copies can be read from its file; the floor itself runs
// on native columns.
int serverCollation(void*, int leftSize, const void* left, int rightSize, const void* right)
{
    auto trimmed = [](const void* text, int size) {
        while (size > 0 && static_cast<const char*>(text)[size - 1] == ' ')
            --size;
        return size;
    };
    leftSize = trimmed(left, leftSize);
    rightSize = trimmed(right, rightSize);
    int order = strncasecmp(static_cast<const char*>(left), static_cast<const char*>(right),
                            static_cast<size_t>(std::min(leftSize, rightSize)));
    return order != 0 ? order : leftSize - rightSize;
}

class NativeDatabase {
public:
    explicit NativeDatabase(const fs::path& file)
    {
        fs::remove(file);
        fs::remove(fs::path(file.string() + "-wal"));
        fs::remove(fs::path(file.string() + "-shm"));
        sql::configureSqliteLibrary();  // the library as the program configures it
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
        sqlite3_create_collation(db_, "sqlserver_ci", SQLITE_UTF8, nullptr, serverCollation);
        // The file as the program makes and opens its own.
        exec("PRAGMA page_size = 16384; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
             "PRAGMA temp_store = MEMORY; PRAGMA secure_delete = FAST");
    }
    ~NativeDatabase() { sqlite3_close(db_); }

    void exec(const std::string& sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(text + " in " + sql.substr(0, 200));
        }
    }

    sqlite3_stmt* prepare(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql.substr(0, 200));
        return statement;
    }

    std::vector<std::string> column(const std::string& sql)
    {
        std::vector<std::string> values;
        sqlite3_stmt* statement = prepare(sql);
        while (sqlite3_step(statement) == SQLITE_ROW)
            values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return values;
    }

private:
    sqlite3* db_ = nullptr;
};

std::string quotedName(const std::string& name) { return "\"" + name + "\""; }

// Native copies of the tables the run reads (not timed), then the run's data work on them.
Times databaseFloor(const fs::path& home, const workbook::Sheet& sheet)
{
    NativeDatabase db(home / "native-floor.db");
    db.exec("ATTACH " + quotedName((home / demo::DemoFolder::serverFileName).string()) + " AS s");
    auto offices = db.column("select trim(dbname) from s.\"post.dbo.pos\" where ob = 1 and allow = 1");
    for (size_t i = 0; i < offices.size(); ++i) {
        std::string n = std::to_string(i);
        db.exec("create table idx" + n + " as select acctno, name1, pocode, opendate, actype, aadharid from s." +
                quotedName(offices[i] + ".dcl.indexreg") + "; create index idx" + n + "_acctno on idx" + n +
                "(acctno); create table job" + n + " as select acctno, jobcardno from s." +
                quotedName(offices[i] + ".dcl.nregs_jobcard_acctno"));
    }
    db.exec("create table kivo as select * from s.\"post.dbo.kivo_data\"; create table pos as select * from "
            "s.\"post.dbo.pos\"; DETACH s");
    db.exec("create table qor_temp (acctno text, name text, pocode text, opendate text, actype text, jobcardno text, "
            "aadharid text); create table state_temp (district text, dis_code text, block_name text, village_name "
            "text, vil_code_mc_code text, scheme text, scheme_code integer, ben_id integer, pensioner_name_english "
            "text, f_h_name_english text, gender text, age integer, month_of_enr text, year_of_enr text)");
    std::string masterColumns;
    for (int i = 0; i < 29; ++i)
        masterColumns += (i ? ", c" : "c") + std::to_string(i);
    db.exec("create table state_master (" + masterColumns + ")");

    Stopwatch stopwatch;
    db.exec("BEGIN");
    for (size_t i = 0; i < offices.size(); ++i) {
        std::string n = std::to_string(i);
        db.exec("insert into qor_temp select a.acctno, substr(name1, 1, 30), pocode, opendate, actype, "
                "ifnull(jobcardno, ''), aadharid from (select acctno, name1, pocode, opendate, actype, "
                "ifnull(aadharid, '') as aadharid from idx" + n + " where actype in ('H1', 'H2')) a left join job" +
                n + " b on a.acctno = b.acctno");
    }
    sqlite3_stmt* insert = db.prepare("insert into state_temp values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (const auto& row : sheet.rows) {
        for (int column = 0; column < 14; ++column) {
            std::string text = row[static_cast<size_t>(column)].toText();
            sqlite3_bind_text(insert, column + 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    db.exec("insert into state_master select ifnull(ben_id, ''), ifnull(dis_code, ''), ifnull(vil_code_mc_code, ''), "
            "'', ifnull(gender, ''), '', 0, ifnull(pensioner_name_english, ''), ifnull(f_h_name_english, ''), 'P', '', "
            "acctno, 'VOZE0000607', opendate, ifnull(aadharid, ''), case when actype = 'H1' then '4' else '5' end, "
            "'40716352981', vaqcode, a.pocode, ifnull(name, ''), '', '', '', '', '', hocode, substr(honame, 1, 20), "
            "socode, substr(poname, 1, 20) from (select * from (select ben_id, dis_code, vil_code_mc_code, "
            "pensioner_name_english, f_h_name_english, gender from state_temp) a inner join qor_temp b on a.ben_id = "
            "b.jobcardno) a inner join (select pocode, poname, socode, hocode, b.honame as honame, vaqcode from kivo "
            "a, pos b where a.fundaracode = b.pocode) b on a.pocode = b.pocode");
    db.exec("COMMIT");
    sqlite3_stmt* rows = db.prepare("select * from state_master");
    size_t bytes = 0;
    while (sqlite3_step(rows) == SQLITE_ROW)
        for (int column = 0; column < 29; ++column)
            bytes += static_cast<size_t>(sqlite3_column_bytes(rows, column)) +
                     (sqlite3_column_text(rows, column) ? 0 : 1);
    sqlite3_finalize(rows);
    Times times = stopwatch.elapsed();
    if (bytes == 0)
        throw std::runtime_error("the native master join gave no rows");
    return times;
}

std::vector<fs::path> partFiles(const fs::path& home)
{
    std::vector<fs::path> parts;
    for (const auto& entry : fs::directory_iterator(home))
        if (entry.path().extension() == ".xml")
            parts.push_back(entry.path());
    return parts;
}

Times xmlFloor(const fs::path& home, const fs::path& target)
{
    std::string bytes;
    for (const auto& part : partFiles(home)) {
        std::ifstream in(part, std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    Stopwatch stopwatch;
    int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (size_t written = 0; written < bytes.size();) {
        ssize_t got = write(out, bytes.data() + written, bytes.size() - written);
        if (got <= 0)
            throw std::runtime_error("cannot write " + target.string());
        written += static_cast<size_t>(got);
    }
    close(out);
    Times times = stopwatch.elapsed();
    fs::remove(target);
    return times;
}

// ---- one configuration -----------------------------------------------------------------------

struct Result {
    std::string label;
    std::string format;
    Times run;
    long peakKb = 0;
    Times sheet, database, xml;
    Times floor() const { return sheet + database + xml; }
};

// Each run of generate is followed by one measurement of the floor, so that both meet the same
// load on the machine; the best of each is kept. Before each timed part the dirty pages of the one
// before go to disk: otherwise the kernel's writeback of the run's files (the database, its log,
// the parts) lands on whichever part writes next.
Result measure(const fs::path& home, const std::string& label, const std::string& format, int runs)
{
    fs::path file = format == ".xls" ? home / "beneficiaries.xls" : home / demo::DemoFolder::workbookFileName;
    Result result{label, format, {}, 0, {}, {}, {}};
    for (int i = 0; i < runs; ++i) {
        for (const auto& part : partFiles(home))
            fs::remove(part);
        sync();
        Measured once = command(home, {"generate", "--workbook", file.string(), "--kind", "MC", "--yes"});
        result.run = result.run.best(once.times);
        result.peakKb = std::max(result.peakKb, once.peakKb);
        sync();
        result.sheet = result.sheet.best(
            inChild([&] { return format == ".xls" ? xlsSheetFloor(file) : xlsxSheetFloor(file); }).times);
        result.database = result.database.best(
            inChild([&] { return databaseFloor(home, workbook::WorkbookReader().readSheet(file, "Sheet1")); }).times);
        sync();
        result.xml = result.xml.best(inChild([&] { return xmlFloor(home, home / "floor.xml"); }).times);
    }
    fs::remove(home / "native-floor.db");
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    int offices = number(argc, argv, 1, 60), accounts = number(argc, argv, 2, 300000);
    int rows = number(argc, argv, 3, 65000), runs = number(argc, argv, 4, 3);
    const char* keep = std::getenv("PENSORA_BENCH_DIR");
    fs::path root = keep ? fs::path(keep) : fs::temp_directory_path() / ("pensora-generation-bench-" + std::to_string(getpid()));
    setenv("PENSORA_SA_PASSWORD", "bench", 1);
    try {
        std::vector<Result> results;
        for (int scale : {1, 2}) {
            int n = accounts * scale;
            fs::path home = root / ("district-" + std::to_string(offices) + "-" + std::to_string(n) + "-" +
                                    std::to_string(rows));
            prepare(home, offices, n, rows);
            std::string label = std::to_string(offices) + " offices, " + std::to_string(n) + " accounts";
            for (const char* format : {".xls", ".xlsx"}) {
                std::cout << "Running generate on " << label << ", " << format << "..." << std::endl;
                results.push_back(measure(home, label, format, runs));
            }
        }
        std::printf("\n%-30s %-5s %7s %7s %5s %7s %7s %6s %6s %6s %6s %6s\n", "configuration", "sheet", "run",
                    "cpu", "peak", "floor", "cpu", "sheet", "sqlite", "xml", "ratio", "cpu");
        bool met = true;
        for (size_t i = 0; i < results.size(); ++i) {
            const Result& r = results[i];
            Times floor = r.floor();
            double wallRatio = r.run.wall / floor.wall, cpuRatio = r.run.cpu / floor.cpu;
            met = met && cpuRatio <= 2 && r.peakKb < 200 * 1024;
            std::printf("%-30s %-5s %6.2fs %6.2fs %4ldM %6.2fs %6.2fs %5.2fs %5.2fs %5.2fs %5.2fx %5.2fx\n",
                        r.label.c_str(), r.format.c_str(), r.run.wall, r.run.cpu, r.peakKb / 1024, floor.wall, floor.cpu,
                        r.sheet.wall, r.database.wall, r.xml.wall, wallRatio, cpuRatio);
        }
        for (size_t i = 0; i < 2; ++i) {
            double wallGrowth = results[i + 2].run.wall / results[i].run.wall;
            double cpuGrowth = results[i + 2].run.cpu / results[i].run.cpu;
            met = met && cpuGrowth <= 2.2;
            std::printf("twice the accounts, %-5s: %.2fx the time (%.2fx the CPU time)\n", results[i].format.c_str(),
                        wallGrowth, cpuGrowth);
        }
        std::printf("\ntargets, on CPU time: the run within 2x its floor at both sizes, peak under 200 MB, twice "
                    "the accounts within 2.2x the time: %s\n",
                    met ? "met" : "NOT met");
        if (!keep)
            fs::remove_all(root);
        return met ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 2;
    }
}
