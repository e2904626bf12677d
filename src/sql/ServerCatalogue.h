#pragma once

#include "sql/SqliteHandle.h"
#include "sql/TableInfo.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pensora::sql {

// What the embedded server knows about its databases, tables and indexes, kept in the SQLite
// file itself (tables pensora_databases, pensora_tables, pensora_indexes) together with the
// catalogue views every database offers: INFORMATION_SCHEMA.TABLES and .COLUMNS, sysobjects,
// sysindexes, and master's sysdatabases. Table D.S.T is the SQLite table "d.s.t".
class ServerCatalogue {
public:
    explicit ServerCatalogue(SqliteHandle& sqlite);

    // Creates the catalogue and the system databases in a new file.
    void initialise();
    // True when initialise has nothing left to create: opening needs no write lock then.
    bool initialised();

    // "database.schema.table", lower-cased: the SQLite name of a table.
    static std::string sqliteName(std::string_view database, std::string_view schema, std::string_view table);

    bool databaseExists(std::string_view database);
    void createDatabase(const std::string& database);
    void dropDatabase(const std::string& database);

    // The table of this SQLite name, or null. Kept in memory until the catalogue changes.
    const TableInfo* findTable(const std::string& sqliteName);
    // True for a table or one of the catalogue views of an existing database.
    bool objectExists(const std::string& sqliteName);
    // The table's last rowid, read from the end of its B-tree at once: its row count when rows
    // were only added since it was emptied, more after deletes. Nothing for a name that is no
    // table.
    std::optional<long long> rowEstimate(const std::string& sqliteName);

    void createTable(TableInfo table);
    void dropTable(const TableInfo& table);
    // Rebuilds the table with new column definitions, converting every row into them.
    void rebuildTable(const TableInfo& table, const std::vector<ColumnInfo>& columns);
    void addColumn(const TableInfo& table, const ColumnInfo& column);
    void createIndex(const TableInfo& table, IndexInfo index);
    void dropIndex(const TableInfo& table, const IndexInfo& index);

    SqliteHandle& sqlite() { return sqlite_; }

    // Forgets what is held in memory; the next look-up reads the file again (after a rollback).
    void forget();
    // Counts changes of the catalogue, so that cached statement rewrites know when to go.
    unsigned long long generation() const { return generation_; }

private:
    void createViews(const std::string& database);
    void dropViews(const std::string& database);
    std::unique_ptr<TableInfo> loadTable(const std::string& sqliteName);
    std::string createTableSql(const std::string& sqliteName, const std::vector<ColumnInfo>& columns,
                               const IndexInfo* primaryKey) const;
    std::string createIndexSql(const TableInfo& table, const IndexInfo& index) const;
    void changed();

    SqliteHandle& sqlite_;
    std::map<std::string, std::unique_ptr<TableInfo>> tables_;  // absent tables held as null
    unsigned long long generation_ = 0;
};

}  // namespace pensora::sql
