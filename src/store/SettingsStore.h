#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace pensora::store {

// One row of a settings-store table, its fields by position; a null field reads as "".
struct StoreRecord {
    std::vector<std::string> fields;
    // The field at a position, or "" past the last field.
    std::string field(size_t position) const { return position < fields.size() ? fields[position] : std::string(); }
};

// The positions of the settings record (table serinfo). The names of the first three are ours;
// the rest are the names the column migration gives them.
enum SettingsField : size_t {
    ServerNameField = 0,
    LoginField = 1,
    PasswordField = 2,   // kept empty: the password lives in the desktop keyring
    IfscCodeField = 3,   // Mserver
    BankAccountField = 4,  // Msa
    SolidField = 5,
    NodalOfficeField = 6,
};

// A failure of the settings store itself (file unreadable, statement refused).
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The settings store Pcode.db: an SQLite file in the program folder holding serinfo (the settings
// record), hoinfo (the HO mapping record), tempdatam and the run tables. Fields are read and
// written by position, as the program has always addressed them.
class SettingsStore {
public:
    static constexpr const char* FileName = "Pcode.db";

    // Opens the store, creating it with the tables delivered with the program (serinfo with its
    // first three fields, an empty hoinfo) when the file does not exist yet.
    explicit SettingsStore(const std::filesystem::path& file);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // True when the store holds a table of this name, compared without regard to case.
    bool hasTable(std::string_view name) const;
    // The number of columns of a table; throws StoreError when there is no such table.
    size_t columnCount(std::string_view table) const;
    // The first row of a table, or nothing when the table is empty.
    std::optional<StoreRecord> firstRecord(std::string_view table) const;
    // Every row of a query on the store, fields by position.
    std::vector<StoreRecord> rows(std::string_view select) const;

    // Runs one of the store's action statements. "alter table T add column A type, B type" is
    // taken as one change: every column is added, or none.
    void execute(std::string_view statement);

    // The settings record, or nothing before the first Save.
    std::optional<StoreRecord> settings() const { return firstRecord("serinfo"); }
    // Save's write: edits the settings record or adds it; field 0 the server name, field 1 "sa",
    // field 2 left empty because the password is never written to the store.
    void saveServerName(const std::string& serverName);
    // Writes one field of the settings record (Part of the bank details); the record must exist.
    void setSettingsField(size_t position, const std::string& value);

    // Start-up migration: a serinfo of fewer than 5 columns gains Mserver and Msa; one of fewer
    // than 7 (counted before the first change) gains Solid and Nodaloffice.
    void migrateSettingsColumns();
    // Save's part of the migration: only Mserver and Msa, when serinfo has fewer than 5 columns.
    void addBankColumnsWhenMissing();
    // Creates tempdatam when the store has no table of that name.
    void createTempdatamWhenMissing();

    // The HO mapping record (hoinfo), or nothing when the HO has not been matched.
    std::optional<StoreRecord> hoinfo() const { return firstRecord("hoinfo"); }
    // Makes the four fields the one HO mapping record, replacing any record before it.
    void saveHoinfo(const std::vector<std::string>& fields);

    sqlite3* handle() { return db_; }

private:
    std::filesystem::path file_;
    sqlite3* db_ = nullptr;

    void createDeliveredTables();
    std::vector<std::string> columnNames(std::string_view table) const;
    void run(const std::string& statement);
};

}  // namespace pensora::store
