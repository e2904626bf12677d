#include "sql/SqliteHandle.h"

#include "sql/SqlError.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace pensora::sql {

namespace {

std::string delimited(std::string_view text, char quote)
{
    std::string out(1, quote);
    for (char c : text) {
        out += c;
        if (c == quote)
            out += quote;
    }
    out += quote;
    return out;
}

}  // namespace

std::string sqliteIdentifier(std::string_view name) { return delimited(name, '"'); }
std::string sqliteLiteral(std::string_view text) { return delimited(text, '\''); }

void configureSqliteLibrary()
{
    // Without its memory statistics (which nothing here reads) SQLite allocates without taking a
    // lock each time: a tenth off the run's heaviest statements.
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)configured;
}

void SqliteStatementFinalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

SqliteHandle::SqliteHandle(const std::filesystem::path& file)
{
    configureSqliteLibrary();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &handle_, flags, nullptr) != SQLITE_OK) {
        std::string message = handle_ ? sqliteError(handle_) : "out of memory";
        sqlite3_close(handle_);
        handle_ = nullptr;
        throw SqlError("Cannot open the embedded server file " + file.string() + ": " + message);
    }
    sqlite3_extended_result_codes(handle_, 0);
}

SqliteHandle::~SqliteHandle() { sqlite3_close_v2(handle_); }

void SqliteHandle::exec(const std::string& sql)
{
    if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw SqlError(lastError(), sql);
}

SqliteStatement SqliteHandle::prepare(std::string_view sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
        throw SqlError(lastError(), std::string(sql));
    return SqliteStatement(statement);
}

bool SqliteHandle::preparesWithNamesResolved(std::string_view sql)
{
    int quotedStrings = 1;
    sqlite3_db_config(handle_, SQLITE_DBCONFIG_DQS_DML, -1, &quotedStrings);
    sqlite3_db_config(handle_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_stmt* statement = nullptr;
    bool prepared =
        sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) == SQLITE_OK;
    sqlite3_finalize(statement);
    sqlite3_db_config(handle_, SQLITE_DBCONFIG_DQS_DML, quotedStrings, nullptr);
    return prepared;
}

std::string sqliteError(sqlite3* connection)
{
    std::string message = sqlite3_errmsg(connection);
    int kind = sqlite3_errcode(connection) & 0xff;
    int system = sqlite3_system_errno(connection);
    if (kind == SQLITE_FULL && system == 0)
        system = ENOSPC;  // a short write, which SQLite takes for a full disk without an error of the system's
    if ((kind == SQLITE_IOERR || kind == SQLITE_FULL || kind == SQLITE_CANTOPEN) && system != 0)
        message += " (" + std::string(std::strerror(system)) + ")";
    return message;
}

std::string SqliteHandle::lastError() const { return sqliteError(handle_); }

}  // namespace pensora::sql
