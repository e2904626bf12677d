#include "store/SettingsStore.h"

#include "sql/SqliteHandle.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace pensora::store {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string trim(std::string_view text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// A name as an SQLite identifier, whatever characters it holds.
std::string identifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

class Statement {
public:
    Statement(sqlite3* db, std::string_view text)
    {
        if (sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &stmt_, nullptr) != SQLITE_OK)
            throw StoreError("The settings store refused \"" + std::string(text) + "\": " + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int position, const std::string& value)
    {
        sqlite3_bind_text(stmt_, position, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    bool step()
    {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw StoreError(std::string("The settings store failed: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    }
    StoreRecord row() const
    {
        StoreRecord record;
        int count = sqlite3_column_count(stmt_);
        for (int i = 0; i < count; ++i) {
            const unsigned char* text = sqlite3_column_text(stmt_, i);
            record.fields.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
        return record;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// "alter table T add column A type, B type" split into its table and its column definitions, or
// nothing for any other statement.
struct AddColumns {
    std::string table;
    std::vector<std::string> columns;
};

std::optional<AddColumns> parseAddColumns(std::string_view statement)
{
    std::istringstream words{std::string(statement)};
    std::string alter, table, name, add, column;
    if (!(words >> alter >> table >> name >> add >> column))
        return std::nullopt;
    if (lower(alter) != "alter" || lower(table) != "table" || lower(add) != "add" || lower(column) != "column")
        return std::nullopt;
    std::string rest;
    std::getline(words, rest);
    AddColumns change{name, {}};
    std::istringstream definitions(rest);
    std::string definition;
    while (std::getline(definitions, definition, ','))
        if (auto clean = trim(definition); !clean.empty())
            change.columns.push_back(clean);
    if (change.columns.empty())
        return std::nullopt;
    return change;
}

}  // namespace

SettingsStore::SettingsStore(const std::filesystem::path& file) : file_(file)
{
    bool fresh = !std::filesystem::exists(file);
    sql::configureSqliteLibrary();
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("The settings store " + file.string() + " cannot be opened: " + message);
    }
    sqlite3_busy_timeout(db_, 5000);
    try {
        if (fresh)
            createDeliveredTables();
        else
            rows("select count(*) from sqlite_master");  // proves that the file is a database
    } catch (const StoreError&) {
        // A damaged file, or a folder that cannot be written: named with the library's words.
        std::string message = sqlite3_errmsg(db_);
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("The settings store " + file.string() + " cannot be " + (fresh ? "created" : "read") + ": " +
                         message);
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SettingsStore::~SettingsStore() { sqlite3_close(db_); }

void SettingsStore::createDeliveredTables()
{
    run("BEGIN");
    try {
        run("create table serinfo (ServerName text(50), LoginName text(50), LoginKey text(50))");
        run("create table hoinfo (HoCode text(50), VaqCode text(50), poname text(50), hopincode text(50))");
        run("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SettingsStore::run(const std::string& statement)
{
    char* error = nullptr;
    if (sqlite3_exec(db_, statement.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error != nullptr ? error : "unknown failure";
        sqlite3_free(error);
        throw StoreError("The settings store refused \"" + statement + "\": " + message);
    }
}

bool SettingsStore::hasTable(std::string_view name) const
{
    Statement lookup(db_, "select 1 from sqlite_master where type = 'table' and lower(name) = lower(?)");
    lookup.bind(1, std::string(name));
    return lookup.step();
}

std::vector<std::string> SettingsStore::columnNames(std::string_view table) const
{
    Statement info(db_, "select name from pragma_table_info(?)");
    info.bind(1, std::string(table));
    std::vector<std::string> names;
    while (info.step())
        names.push_back(info.row().field(0));
    if (names.empty())
        throw StoreError("The settings store has no table " + std::string(table) + ".");
    return names;
}

size_t SettingsStore::columnCount(std::string_view table) const { return columnNames(table).size(); }

std::optional<StoreRecord> SettingsStore::firstRecord(std::string_view table) const
{
    Statement select(db_, "select * from " + identifier(table) + " order by rowid limit 1");
    if (!select.step())
        return std::nullopt;
    return select.row();
}

std::vector<StoreRecord> SettingsStore::rows(std::string_view select) const
{
    Statement query(db_, select);
    std::vector<StoreRecord> out;
    while (query.step())
        out.push_back(query.row());
    return out;
}

void SettingsStore::execute(std::string_view statement)
{
    auto change = parseAddColumns(statement);
    if (!change) {
        run(std::string(statement));
        return;
    }
    // SQLite adds one column per statement; the Jet statement adds them all or none.
    run("SAVEPOINT add_columns");
    try {
        for (const auto& column : change->columns)
            run("alter table " + identifier(change->table) + " add column " + column);
        run("RELEASE add_columns");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK TO add_columns; RELEASE add_columns", nullptr, nullptr, nullptr);
        throw;
    }
}

void SettingsStore::saveServerName(const std::string& serverName)
{
    auto names = columnNames("serinfo");
    if (names.size() < 3)
        throw StoreError("The settings store's serinfo has fewer than three fields.");
    std::string assignments = identifier(names[ServerNameField]) + " = ?1, " + identifier(names[LoginField]) +
                              " = 'sa', " + identifier(names[PasswordField]) + " = ''";
    if (settings()) {
        Statement update(db_, "update serinfo set " + assignments +
                                  " where rowid = (select min(rowid) from serinfo)");
        update.bind(1, serverName);
        update.step();
        return;
    }
    Statement insert(db_, "insert into serinfo (" + identifier(names[ServerNameField]) + ", " +
                              identifier(names[LoginField]) + ", " + identifier(names[PasswordField]) +
                              ") values (?1, 'sa', '')");
    insert.bind(1, serverName);
    insert.step();
}

void SettingsStore::setSettingsField(size_t position, const std::string& value)
{
    auto names = columnNames("serinfo");
    if (position >= names.size())
        throw StoreError("The settings record has no field " + std::to_string(position) + ".");
    if (position == PasswordField)
        throw StoreError("The password is kept in the desktop keyring, never in the settings store.");
    if (!settings())
        throw StoreError("The settings record does not exist yet: save the server details first.");
    Statement update(db_, "update serinfo set " + identifier(names[position]) +
                              " = ?1 where rowid = (select min(rowid) from serinfo)");
    update.bind(1, value);
    update.step();
}

void SettingsStore::saveHoinfo(const std::vector<std::string>& fields)
{
    // Both statements or neither: a store left without its HO record would ask for matching again.
    run("SAVEPOINT hoinfo");
    try {
        run("delete from hoinfo");
        std::string places;
        for (size_t i = 1; i <= fields.size(); ++i)
            places += (i > 1 ? ", ?" : "?") + std::to_string(i);
        Statement insert(db_, "insert into hoinfo values(" + places + ")");
        for (size_t i = 0; i < fields.size(); ++i)
            insert.bind(static_cast<int>(i + 1), fields[i]);
        insert.step();
        run("RELEASE hoinfo");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK TO hoinfo; RELEASE hoinfo", nullptr, nullptr, nullptr);
        throw;
    }
}

void SettingsStore::migrateSettingsColumns()
{
    size_t before = columnCount("serinfo");
    if (before < 5)
        execute("alter table serinfo add column Mserver text(50), Msa text(50)");
    if (before < 7)
        execute("alter table serinfo add column Solid text(8), Nodaloffice text(50)");
}

void SettingsStore::addBankColumnsWhenMissing()
{
    if (columnCount("serinfo") < 5)
        execute("alter table serinfo add column Mserver text(50), Msa text(50)");
}

void SettingsStore::createTempdatamWhenMissing()
{
    if (hasTable("tempdatam"))
        return;
    run("create table tempdatam (ben_unique_id text(255), Ben_ACNO text(255), AC_Opening_Date datetime, "
        "Aadhar_No text(255), Mode_of_Disbursement smallint, Fundara_Code text(255), "
        "Correct_Pensioner_Name_Eng_if_applicable text(255), SOLID smallint)");
}

}  // namespace pensora::store
