#pragma once

#include "sql/ColumnType.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pensora::sql {

struct ColumnInfo {
    std::string name;  // as declared
    ColumnType type;
    bool nullable = true;
};

struct IndexInfo {
    std::string name;       // as declared, unique within its table
    std::string sqliteName; // empty for the index SQLite keeps for a primary key
    std::vector<std::string> columns;
    bool unique = false;
    bool primaryKey = false;
};

// A table of the embedded server as its catalogue knows it.
struct TableInfo {
    std::int64_t id = 0;       // the object id sysobjects reports
    std::string database;      // as created
    std::string schema;
    std::string name;
    std::string sqliteName;    // "database.schema.table", lower-cased
    std::vector<ColumnInfo> columns;
    std::vector<IndexInfo> indexes;

    // The position of a column, compared without regard to case; empty when there is none.
    std::optional<size_t> columnIndex(std::string_view columnName) const;
    const IndexInfo* primaryKey() const;
    const IndexInfo* findIndex(std::string_view indexName) const;
    // "schema.table", the form SQL Server's messages name a table in.
    std::string schemaQualifiedName() const { return schema + "." + name; }
};

}  // namespace pensora::sql
