#pragma once

#include "sql/Connection.h"
#include "sql/KeySortedRows.h"
#include "sql/SqliteHandle.h"

#include <functional>
#include <memory>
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

    // Rows sorted by the result set rather than by SQLite (SortKeyOrder): by the collation key of
    // `column`, the statement being the query without its ORDER BY. `sortedBySqlite` prepares
    // the query with it, for rows whose keys are not all text or NULL.
    struct KeySort {
        size_t column = 0;
        bool descending = false;
        std::function<SqliteStatement()> sortedBySqlite;
    };

    // `passThrough`: the columns whose type follows their first value when SQLite declares none
    // and it is a datetime in its stored form (ISNULL or CASE over a datetime).
    EmbeddedResultSet(SqliteStatement statement, ErrorHandler fail, const std::vector<size_t>& passThrough = {},
                      const KeySort* sort = nullptr);
    // An already finished statement's shape without rows (an action run through query()).
    explicit EmbeddedResultSet(std::vector<Column> columns);

    bool empty() const override { return empty_; }
    bool atEnd() const override { return atEnd_; }
    void next() override;
    const std::vector<Column>& columns() const override { return columns_; }
    const Value& value(size_t column) const override;

private:
    void step();
    void sortRows(const KeySort& sort);
    void loadSorted();
    void fail(int result);
    void readRow();
    void readValue(size_t column, Value& out) const;

    SqliteStatement statement_;
    std::unique_ptr<KeySortedRows> sorted_;  // while rows sorted here remain
    ErrorHandler fail_;
    std::vector<Column> columns_;
    std::vector<ValueType> declared_;  // Null where the column has no declared type
    std::vector<Value> row_;
    bool empty_ = true;
    bool atEnd_ = true;
};

}  // namespace pensora::sql
