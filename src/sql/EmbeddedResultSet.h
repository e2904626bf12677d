#pragma once

#include "sql/Connection.h"
#include "sql/SqliteHandle.h"

#include <functional>
#include <string>
#include <vector>

namespace pensora::sql {

// The rows of a query on the embedded server, read from SQLite one at a time. Values are typed
// by the declared SQL Server type of the column they come from (a datetime column gives
// DateTime values), else by what SQLite holds.
class EmbeddedResultSet : public ResultSet {
public:
    // Errors while stepping come back through `fail` as SqlError in the server's wording.
    using ErrorHandler = std::function<void(const std::string& sqliteMessage)>;

    // `passThrough`: the columns whose type follows their first value when SQLite declares none
    // and it is a datetime in its stored form (ISNULL or CASE over a datetime).
    EmbeddedResultSet(SqliteStatement statement, ErrorHandler fail, const std::vector<size_t>& passThrough = {});
    // An already finished statement's shape without rows (an action run through query()).
    explicit EmbeddedResultSet(std::vector<Column> columns);

    bool empty() const override { return empty_; }
    bool atEnd() const override { return atEnd_; }
    void next() override;
    const std::vector<Column>& columns() const override { return columns_; }
    const Value& value(size_t column) const override;

private:
    void step();
    void readRow();
    void readValue(int column, Value& out) const;

    SqliteStatement statement_;
    ErrorHandler fail_;
    std::vector<Column> columns_;
    std::vector<ValueType> declared_;  // Null where the column has no declared type
    std::vector<Value> row_;
    bool empty_ = true;
    bool atEnd_ = true;
};

}  // namespace pensora::sql
