#pragma once

#include "sql/Connection.h"

#include <string>
#include <string_view>

namespace pensora::sql {

// A value placed into an ODBC connection string so that the driver reads it whole and unchanged:
// enclosed in braces when it holds ';', '{', '=' or blanks at its ends, so that a password or
// server name cannot end its field or add a key. FreeTDS ends a braced value at its first '}' and
// does not undo the doubled '}}' of the ODBC rules: a value holding '}' cannot reach it safely and
// is refused with a SqlError saying so (`what` names the value: "The password").
std::string braceQuoted(std::string_view value, std::string_view what = "A login value");

// A connection to a server through unixODBC, opened from a connection string without prompting:
// the production path to the savings-bank SQL Server ("driver={SQL Server}", FreeTDS here).
//
// Result sets are read whole when they open. SQL Server answers one statement at a time on a
// connection, and the program often walks one result while running statements for its rows.
// Failures are SqlError carrying the driver's diagnostics; neither the connection string nor the
// password ever appears in them.
class OdbcConnection : public Connection {
public:
    explicit OdbcConnection(std::string_view connectionString);
    ~OdbcConnection() override;
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    void beginTransaction() override;
    void commit() override;
    void rollback() override;

protected:
    long long doExecute(std::string_view statement) override;
    std::unique_ptr<ResultSet> doQuery(std::string_view statement) override;
    // SQLPrepare once, then the values bound for each run.
    std::unique_ptr<PreparedStatement> doPrepare(std::string_view statement) override;

private:
    class Statement;
    class PreparedRun;
    void endTransaction(bool commit);

    void* environment_ = nullptr;
    void* connection_ = nullptr;
    bool inTransaction_ = false;
    // Kept only to strip it from diagnostics a driver might echo; never shown or written.
    std::string password_;
};

}  // namespace pensora::sql
