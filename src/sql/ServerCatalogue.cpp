/*
 * Keeps the embedded server's catalogue in three SQLite tables and turns each server DDL operation
 * into SQLite DDL plus matching catalogue rows. Every table is one SQLite table named
 * database.schema.table in lower case, and each database gets its catalogue views as single SQLite
 * views with dotted names. Reads go through findTable, which caches each looked-up TableInfo,
 * absent ones as null. Every change runs changed(), which empties that cache and bumps the
 * generation, so a TableInfo pointer holds only until the next change. The getdate function and
 * the server collation must be registered on the handle before any of this runs.
 */
#include "sql/ServerCatalogue.h"

#include "sql/ServerFunctions.h"
#include "sql/SqlError.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

namespace pensora::sql {

namespace {

// Created by initialise and refused by dropDatabase; compared against lower-cased names.
constexpr const char* systemDatabases[] = {"master", "tempdb", "model", "msdb"};

// The catalogue views of every database, by their schema.table name within it.
constexpr const char* viewNames[] = {"information_schema.tables", "information_schema.columns",
                                     "dbo.sysobjects", "dbo.sysindexes"};

// Folds ASCII letters only, byte by byte; other bytes pass unchanged.
std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// A NULL column reads as an empty string.
std::string columnText(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Joins index or key columns with commas: quoted for DDL, unquoted for the list kept in
// pensora_indexes.columns that split reads back.
std::string joined(const std::vector<std::string>& names, bool quote)
{
    std::string out;
    for (const auto& name : names) {
        if (!out.empty())
            out += ",";
        out += quote ? sqliteIdentifier(name) : name;
    }
    return out;
}

// Inverse of joined(…, false): "a,b" gives {"a","b"}, "a," gives {"a",""}, and an empty text gives
// no names at all.
std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        size_t comma = text.find(',', start);
        out.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

}  // namespace

ServerCatalogue::ServerCatalogue(SqliteHandle& sqlite) : sqlite_(sqlite) {}

// Example: ("Pay", "dbo", "Members") gives "pay.dbo.members"; the reserve counts the two dots.
std::string ServerCatalogue::sqliteName(std::string_view database, std::string_view schema, std::string_view table)
{
    std::string name;
    name.reserve(database.size() + schema.size() + table.size() + 2);
    name.append(database).append(".").append(schema).append(".").append(table);
    return lowered(name);
}

// Each CREATE uses IF NOT EXISTS, so calling this on a file already set up only adds the system
// databases that are missing. Name columns carry the server collation, so look-ups by name ignore
// case and trailing blanks.
void ServerCatalogue::initialise()
{
    std::string ci = ServerFunctions::collation;
    sqlite_.exec("CREATE TABLE IF NOT EXISTS pensora_databases (name TEXT PRIMARY KEY COLLATE " + ci +
                 ", dbid INTEGER NOT NULL, crdate TEXT NOT NULL);"
                 "CREATE TABLE IF NOT EXISTS pensora_tables (id INTEGER PRIMARY KEY, db TEXT NOT NULL COLLATE " +
                 ci + ", schema_name TEXT NOT NULL COLLATE " + ci + ", name TEXT NOT NULL COLLATE " + ci +
                 ", sqlname TEXT NOT NULL UNIQUE, crdate TEXT NOT NULL);"
                 "CREATE TABLE IF NOT EXISTS pensora_indexes (indid INTEGER PRIMARY KEY, table_id INTEGER NOT "
                 "NULL, name TEXT NOT NULL COLLATE " +
                 ci + ", sqlname TEXT NOT NULL, columns TEXT NOT NULL, is_unique INTEGER NOT NULL, "
                      "is_primary_key INTEGER NOT NULL);");
    for (const char* database : systemDatabases)
        if (!databaseExists(database))
            createDatabase(database);
}

bool ServerCatalogue::initialised()
{
    auto tables = sqlite_.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                  "('pensora_databases', 'pensora_tables', 'pensora_indexes')");
    // All three catalogue tables must exist before the system databases can be queried; a count
    // below 3 stops here.
    if (sqlite3_step(tables.get()) != SQLITE_ROW || sqlite3_column_int(tables.get(), 0) != 3)
        return false;
    for (const char* database : systemDatabases)
        if (!databaseExists(database))
            return false;
    return true;
}

bool ServerCatalogue::databaseExists(std::string_view database)
{
    // name has the server collation, so 'Master' finds master.
    auto statement = sqlite_.prepare("SELECT 1 FROM pensora_databases WHERE name = ?1");
    sqlite3_bind_text(statement.get(), 1, database.data(), static_cast<int>(database.size()), SQLITE_TRANSIENT);
    return sqlite3_step(statement.get()) == SQLITE_ROW;
}

void ServerCatalogue::createDatabase(const std::string& database)
{
    if (databaseExists(database))
        throw SqlError("Database '" + database + "' already exists. Choose a different database name.");
    // dbid is one above the highest in use, 1 for the first database; after the highest database
    // is dropped, its dbid comes back.
    sqlite_.exec("INSERT INTO pensora_databases (name, dbid, crdate) VALUES (" + sqliteLiteral(database) +
                 ", (SELECT ifnull(max(dbid), 0) + 1 FROM pensora_databases), getdate())");
    createViews(database);
    // Only master gets sysdatabases, a view over all databases rather than one filtered to a
    // single database.
    if (lowered(database) == "master")
        sqlite_.exec("CREATE VIEW \"master.dbo.sysdatabases\" AS SELECT name, dbid, crdate, '' AS filename "
                     "FROM pensora_databases");
    changed();
}

void ServerCatalogue::dropDatabase(const std::string& database)
{
    if (!databaseExists(database))
        throw SqlError("Cannot drop the database '" + database +
                       "', because it does not exist or you do not have permission.");
    // Checked after existence, so a system database name that is missing gets the does-not-exist
    // error.
    for (const char* system : systemDatabases)
        if (lowered(database) == system)
            throw SqlError("Cannot drop the database '" + database + "' because it is a system database.");
    // Collects every table name and resets the statement before dropping anything, so no SELECT on
    // pensora_tables is still being stepped while dropTable deletes from it.
    std::vector<std::string> tables;
    auto statement = sqlite_.prepare("SELECT sqlname FROM pensora_tables WHERE db = ?1");
    sqlite3_bind_text(statement.get(), 1, database.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(statement.get()) == SQLITE_ROW)
        tables.push_back(columnText(statement.get(), 0));
    statement.reset();
    // Each table is looked up afresh because every dropTable empties the cache.
    for (const auto& table : tables)
        if (const TableInfo* info = findTable(table))
            dropTable(*info);
    dropViews(database);
    sqlite_.exec("DELETE FROM pensora_databases WHERE name = " + sqliteLiteral(database));
    changed();
}

void ServerCatalogue::createViews(const std::string& database)
{
    std::string db = lowered(database);
    // The filter keeps the database name as given and compares it under the db column's collation;
    // the view names use the lower-cased form.
    std::string where = " WHERE t.db = " + sqliteLiteral(database);
    // Each view is one SQLite object named like "pay.information_schema.tables", the dotted form
    // objectExists accepts.
    auto view = [&](const char* name) { return sqliteIdentifier(db + "." + name); };
    std::string ci = ServerFunctions::collation;
    sqlite_.exec("CREATE VIEW " + view("information_schema.tables") +
                 " AS SELECT t.db AS TABLE_CATALOG, t.schema_name AS TABLE_SCHEMA, t.name AS TABLE_NAME, "
                 "'BASE TABLE' COLLATE " + ci + " AS TABLE_TYPE FROM pensora_tables t" + where);
    // cid counts from 0, so ORDINAL_POSITION starts at 1. DATA_TYPE and CHARACTER_MAXIMUM_LENGTH
    // come from sb_data_type and sb_max_length reading each column's declared SQLite type.
    sqlite_.exec("CREATE VIEW " + view("information_schema.columns") +
                 " AS SELECT t.db AS TABLE_CATALOG, t.schema_name AS TABLE_SCHEMA, t.name AS TABLE_NAME, "
                 "c.name COLLATE " + ci + " AS COLUMN_NAME, c.cid + 1 AS ORDINAL_POSITION, "
                 "CASE WHEN c.\"notnull\" THEN 'NO' ELSE 'YES' END AS IS_NULLABLE, "
                 "sb_data_type(c.type) COLLATE " + ci + " AS DATA_TYPE, "
                 "sb_max_length(c.type) AS CHARACTER_MAXIMUM_LENGTH "
                 "FROM pensora_tables t, pragma_table_info(t.sqlname) c" + where);
    sqlite_.exec("CREATE VIEW " + view("dbo.sysobjects") +
                 " AS SELECT t.id AS id, t.name AS name, 'U' AS xtype, 'U' AS type, t.crdate AS crdate "
                 "FROM pensora_tables t" + where);
    sqlite_.exec("CREATE VIEW " + view("dbo.sysindexes") +
                 " AS SELECT t.id AS id, i.name AS name, i.indid AS indid FROM pensora_indexes i "
                 "JOIN pensora_tables t ON t.id = i.table_id" + where);
}

// Mirrors createViews over the same names; IF EXISTS lets it run on a database whose views are
// partly gone.
void ServerCatalogue::dropViews(const std::string& database)
{
    std::string db = lowered(database);
    for (const char* name : viewNames)
        sqlite_.exec("DROP VIEW IF EXISTS " + sqliteIdentifier(db + "." + name));
    if (db == "master")
        sqlite_.exec("DROP VIEW IF EXISTS \"master.dbo.sysdatabases\"");
}

// A miss is loaded and cached even when loadTable finds nothing, so a repeated look-up of an
// absent name skips the query until changed or forget clears the map. Looking up "pay.dbo.x" twice
// with no such table queries pensora_tables once.
const TableInfo* ServerCatalogue::findTable(const std::string& sqliteName)
{
    auto found = tables_.find(sqliteName);
    if (found == tables_.end())
        found = tables_.emplace(sqliteName, loadTable(sqliteName)).first;
    return found->second.get();
}

bool ServerCatalogue::objectExists(const std::string& sqliteName)
{
    if (findTable(sqliteName))
        return true;
    // A name without a dot can be neither a table nor a view.
    size_t dot = sqliteName.find('.');
    if (dot == std::string::npos)
        return false;
    std::string inDatabase = sqliteName.substr(dot + 1);
    // "master.dbo.sysdatabases" is a view only under master; "pay.dbo.sysobjects" is one when
    // database pay exists. The name is expected lower-cased, as sqliteName makes it.
    bool isView = inDatabase == "dbo.sysdatabases" ? sqliteName == "master.dbo.sysdatabases"
                                                    : std::find(std::begin(viewNames), std::end(viewNames),
                                                                inDatabase) != std::end(viewNames);
    return isView && databaseExists(sqliteName.substr(0, dot));
}

std::optional<long long> ServerCatalogue::rowEstimate(const std::string& sqliteName)
{
    if (!findTable(sqliteName))
        return std::nullopt;
    // max(rowid) reads the last entry of the table's B-tree instead of counting rows. On an empty
    // table it is NULL, which sqlite3_column_int64 reads as 0.
    auto statement = sqlite_.prepare("SELECT max(rowid) FROM " + sqliteIdentifier(sqliteName));
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
        return std::nullopt;
    return sqlite3_column_int64(statement.get(), 0);
}

// Returns null when pensora_tables has no row for the name. It throws when a column's declared
// type is not one ColumnType reads, so a TableInfo never holds an unknown type.
std::unique_ptr<TableInfo> ServerCatalogue::loadTable(const std::string& sqliteName)
{
    auto statement = sqlite_.prepare("SELECT id, db, schema_name, name FROM pensora_tables WHERE sqlname = ?1");
    sqlite3_bind_text(statement.get(), 1, sqliteName.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
        return nullptr;
    auto table = std::make_unique<TableInfo>();
    table->id = sqlite3_column_int64(statement.get(), 0);
    table->database = columnText(statement.get(), 1);
    table->schema = columnText(statement.get(), 2);
    table->name = columnText(statement.get(), 3);
    table->sqliteName = sqliteName;

    auto columns = sqlite_.prepare("SELECT name, type, \"notnull\" FROM pragma_table_info(?1) ORDER BY cid");
    sqlite3_bind_text(columns.get(), 1, sqliteName.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(columns.get()) == SQLITE_ROW) {
        auto type = ColumnType::fromDeclaration(lowered(columnText(columns.get(), 1)));
        if (!type)
            throw SqlError("The embedded server's catalogue holds an unknown type for table " + sqliteName);
        table->columns.push_back({columnText(columns.get(), 0), *type, sqlite3_column_int(columns.get(), 2) == 0});
    }

    auto indexes = sqlite_.prepare(
        "SELECT name, sqlname, columns, is_unique, is_primary_key FROM pensora_indexes WHERE table_id = ?1 "
        "ORDER BY indid");
    sqlite3_bind_int64(indexes.get(), 1, table->id);
    while (sqlite3_step(indexes.get()) == SQLITE_ROW) {
        // Indexes come in indid order; the primary key row, inserted with the table, precedes
        // every index created later.
        table->indexes.push_back({columnText(indexes.get(), 0), columnText(indexes.get(), 1),
                                  split(columnText(indexes.get(), 2)), sqlite3_column_int(indexes.get(), 3) != 0,
                                  sqlite3_column_int(indexes.get(), 4) != 0});
    }
    return table;
}

// Text columns get the server collation, so comparisons, sorting and unique keys on them ignore
// case and trailing blanks. The primary key is declared inline, so SQLite builds its index with
// the table.
std::string ServerCatalogue::createTableSql(const std::string& sqliteName, const std::vector<ColumnInfo>& columns,
                                            const IndexInfo* primaryKey) const
{
    std::string sql = "CREATE TABLE " + sqliteIdentifier(sqliteName) + " (";
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnInfo& column = columns[i];
        if (i > 0)
            sql += ", ";
        sql += sqliteIdentifier(column.name) + " " + column.type.declaration();
        if (!column.nullable)
            sql += " NOT NULL";
        if (column.type.kind() == ColumnType::Kind::Text)
            sql += std::string(" COLLATE ") + ServerFunctions::collation;
    }
    if (primaryKey)
        sql += ", PRIMARY KEY (" + joined(primaryKey->columns, true) + ")";
    return sql + ")";
}

// A unique index on (id) gives CREATE UNIQUE INDEX <index sqliteName> ON <table sqliteName> (id),
// each name quoted by sqliteIdentifier.
std::string ServerCatalogue::createIndexSql(const TableInfo& table, const IndexInfo& index) const
{
    return std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX " + sqliteIdentifier(index.sqliteName) +
           " ON " + sqliteIdentifier(table.sqliteName) + " (" + joined(index.columns, true) + ")";
}

void ServerCatalogue::createTable(TableInfo table)
{
    // Any sqliteName the caller set is replaced by the one derived from database, schema and name.
    table.sqliteName = sqliteName(table.database, table.schema, table.name);
    const IndexInfo* key = table.primaryKey();
    sqlite_.exec(createTableSql(table.sqliteName, table.columns, key));
    sqlite_.exec("INSERT INTO pensora_tables (db, schema_name, name, sqlname, crdate) VALUES (" +
                 sqliteLiteral(table.database) + ", " + sqliteLiteral(table.schema) + ", " +
                 sqliteLiteral(table.name) + ", " + sqliteLiteral(table.sqliteName) + ", getdate())");
    // id is INTEGER PRIMARY KEY, so the rowid just inserted is the new table's id.
    sqlite3_int64 id = sqlite3_last_insert_rowid(sqlite_.get());
    // The primary key row has an empty sqlname because SQLite's index for it is implicit. There is
    // nothing to drop or recreate for it, and dropIndex refuses it.
    if (key)
        sqlite_.exec("INSERT INTO pensora_indexes (table_id, name, sqlname, columns, is_unique, is_primary_key) "
                     "VALUES (" + std::to_string(id) + ", " + sqliteLiteral(key->name) + ", '', " +
                     sqliteLiteral(joined(key->columns, false)) + ", 1, 1)");
    changed();
}

void ServerCatalogue::dropTable(const TableInfo& table)
{
    std::string id = std::to_string(table.id);
    // DROP TABLE takes the table's SQLite indexes with it, leaving only the catalogue rows to
    // delete.
    sqlite_.exec("DROP TABLE " + sqliteIdentifier(table.sqliteName));
    sqlite_.exec("DELETE FROM pensora_indexes WHERE table_id = " + id);
    sqlite_.exec("DELETE FROM pensora_tables WHERE id = " + id);
    // changed() frees the cached TableInfo that table may refer to, so every use of table comes
    // before it.
    changed();
}

void ServerCatalogue::rebuildTable(const TableInfo& table, const std::vector<ColumnInfo>& columns)
{
    // The new table is built under a temporary name such as "pay.dbo.members.rebuild", filled, and
    // then takes the old name.
    const std::string rebuilt = table.sqliteName + ".rebuild";
    sqlite_.exec(createTableSql(rebuilt, columns, table.primaryKey()));
    std::string targets, values;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            targets += ", ";
            values += ", ";
        }
        targets += sqliteIdentifier(columns[i].name);
        // Columns pair by position: new column i is filled from old column i through the new
        // type's conversion expression, so columns must be as long as table.columns.
        values += columns[i].type.conversion(sqliteIdentifier(table.columns[i].name));
    }
    sqlite_.exec("INSERT INTO " + sqliteIdentifier(rebuilt) + " (" + targets + ") SELECT " + values + " FROM " +
                 sqliteIdentifier(table.sqliteName));
    // Dropping the old table also drops its secondary indexes. They are recreated below from the
    // cached IndexInfo, whose pensora_indexes rows stay as they are; the primary key already came
    // back with the CREATE TABLE.
    sqlite_.exec("DROP TABLE " + sqliteIdentifier(table.sqliteName));
    sqlite_.exec("ALTER TABLE " + sqliteIdentifier(rebuilt) + " RENAME TO " + sqliteIdentifier(table.sqliteName));
    for (const auto& index : table.indexes)
        if (!index.primaryKey)
            sqlite_.exec(createIndexSql(table, index));
    changed();
}

// SQLite appends the column at the end; text columns get the server collation as in
// createTableSql.
void ServerCatalogue::addColumn(const TableInfo& table, const ColumnInfo& column)
{
    std::string sql = "ALTER TABLE " + sqliteIdentifier(table.sqliteName) + " ADD COLUMN " +
                      sqliteIdentifier(column.name) + " " + column.type.declaration();
    if (column.type.kind() == ColumnType::Kind::Text)
        sql += std::string(" COLLATE ") + ServerFunctions::collation;
    sqlite_.exec(sql);
    changed();
}

void ServerCatalogue::createIndex(const TableInfo& table, IndexInfo index)
{
    // Index IX_Id on pay.dbo.members becomes "pay.dbo.members.ix_id"; the catalogue keeps the name
    // as written in its name column.
    index.sqliteName = table.sqliteName + "." + lowered(index.name);
    sqlite_.exec(createIndexSql(table, index));
    sqlite_.exec("INSERT INTO pensora_indexes (table_id, name, sqlname, columns, is_unique, is_primary_key) "
                 "VALUES (" + std::to_string(table.id) + ", " + sqliteLiteral(index.name) + ", " +
                 sqliteLiteral(index.sqliteName) + ", " + sqliteLiteral(joined(index.columns, false)) + ", " +
                 (index.unique ? "1" : "0") + ", 0)");
    changed();
}

// Refuses the primary key, which has no SQLite index of its own. Other indexes lose both their
// SQLite index and their catalogue row, matched by table id and name.
void ServerCatalogue::dropIndex(const TableInfo& table, const IndexInfo& index)
{
    if (index.primaryKey)
        throw SqlError("An explicit DROP INDEX is not allowed on index '" + table.schemaQualifiedName() + "." +
                       index.name + "'. It is being used for PRIMARY KEY constraint enforcement.");
    sqlite_.exec("DROP INDEX " + sqliteIdentifier(index.sqliteName));
    sqlite_.exec("DELETE FROM pensora_indexes WHERE table_id = " + std::to_string(table.id) +
                 " AND name = " + sqliteLiteral(index.name));
    changed();
}

// Also bumps the generation, so anything keyed on it is dropped, as after a rollback restores the
// file.
void ServerCatalogue::forget()
{
    tables_.clear();
    ++generation_;
}

// Every catalogue change runs through here.
void ServerCatalogue::changed() { forget(); }

}  // namespace pensora::sql
