#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace pensora::sql {

struct SqliteStatementFinalizer {
    void operator()(sqlite3_stmt* statement) const;
};
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteStatementFinalizer>;

// "name" with inner double quotes doubled: any name as one SQLite identifier.
std::string sqliteIdentifier(std::string_view name);
// 'text' with inner single quotes doubled.
std::string sqliteLiteral(std::string_view text);

// SQLite's process-wide options, set before the library's first use; later calls change nothing.
// Every part of the program that opens an SQLite file calls it first.
void configureSqliteLibrary();

// An open SQLite database file; failures come back as SqlError carrying SQLite's message.
// SQLite's message for a connection's last failure; a failed read or write of the file carries the
// system's words too ("disk I/O error (No space left on device)"), which SQLite's alone do not give.
std::string sqliteError(sqlite3* connection);

class SqliteHandle {
public:
    explicit SqliteHandle(const std::filesystem::path& file);
    ~SqliteHandle();
    SqliteHandle(const SqliteHandle&) = delete;
    SqliteHandle& operator=(const SqliteHandle&) = delete;

    sqlite3* get() const { return handle_; }
    // Runs statements that return no rows.
    void exec(const std::string& sql);
    SqliteStatement prepare(std::string_view sql);
    // Whether the text prepares with every name in double quotes naming a column or a table
    // (SQLite otherwise takes a name it cannot resolve for a string).
    bool preparesWithNamesResolved(std::string_view sql);
    // SQLite's message for the last failure on this connection (sqliteError()).
    std::string lastError() const;

private:
    sqlite3* handle_ = nullptr;
};

}  // namespace pensora::sql
