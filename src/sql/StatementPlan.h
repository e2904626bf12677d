#pragma once

#include "sql/ColumnType.h"
#include "sql/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pensora::sql {

// What the embedded server does for one T-SQL statement: run a SQLite statement (a query or an
// action), or change the catalogue through a schema action.
struct StatementPlan {
    enum class Kind { Query, Action, Schema };

    Kind kind = Kind::Query;
    std::string sqlite;                // Query and Action
    bool countsRows = true;            // Action: SQLite's change count is the rows affected
    std::function<void()> changeSchema;  // Schema
    // Action: the values of the statement's parameters (its converted literals), in order. A
    // statement with parameters has a text that repeats for every row of the same shape.
    std::vector<Value> bindings;
    // Action: the column type of each binding, when they are all of a single-row insert's values,
    // so that later rows of the same shape can convert theirs without a rewrite (InsertShapes).
    std::vector<ColumnType> bindingTypes;
    // Query: the result columns that may carry a datetime without declaring it (ISNULL, CASE).
    std::vector<size_t> passThroughColumns;
    // Query: ordered by the collation key of one result column, the rows can be sorted by the
    // server instead of SQLite (SortKeyOrder): `unsorted` is the query without its ORDER BY,
    // which meets the rows in the order SQLite's sorter would meet them. `sqlite` stays the whole
    // query.
    struct KeyOrder {
        std::string unsorted;
        size_t column = 0;
        bool descending = false;
    };
    std::optional<KeyOrder> keyOrder;
};

}  // namespace pensora::sql
