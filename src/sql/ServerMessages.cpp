#include "sql/ServerMessages.h"

#include "sql/NestingLimit.h"
#include "sql/ServerCatalogue.h"
#include "sql/SqlError.h"

#include <algorithm>
#include <string_view>

namespace pensora::sql {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string afterLastDot(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string beforeLastDot(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string duplicateKeyMessage(const std::string& columns, ServerCatalogue* catalogue)
{
    std::string first = columns.substr(0, columns.find(','));
    std::string tableName = beforeLastDot(first);
    const TableInfo* table = catalogue ? catalogue->findTable(tableName) : nullptr;
    if (!table)
        return "Cannot insert duplicate key in object '" + tableName + "'.";
    const IndexInfo* key = table->primaryKey();
    if (key && key->columns.size() == static_cast<size_t>(std::count(columns.begin(), columns.end(), ',') + 1))
        return "Violation of PRIMARY KEY constraint '" + key->name + "'. Cannot insert duplicate key in object '" +
               table->schemaQualifiedName() + "'.";
    for (const auto& index : table->indexes)
        if (index.unique && !index.primaryKey)
            return "Cannot insert duplicate key row in object '" + table->schemaQualifiedName() +
                   "' with unique index '" + index.name + "'.";
    return "Cannot insert duplicate key in object '" + table->schemaQualifiedName() + "'.";
}

}  // namespace

std::string ServerMessages::fromSqlite(const std::string& message, ServerCatalogue* catalogue)
{
    if (startsWith(message, "database is locked"))
        return ServerBusy::Message;
    if (startsWith(message, "no such table: "))
        return "Invalid object name '" + message.substr(15) + "'.";
    if (startsWith(message, "no such column: "))
        return "Invalid column name '" + afterLastDot(message.substr(16)) + "'.";
    if (startsWith(message, "ambiguous column name: "))
        return "Ambiguous column name '" + afterLastDot(message.substr(23)) + "'.";
    if (startsWith(message, "NOT NULL constraint failed: ")) {
        std::string column = message.substr(28);
        return "Cannot insert the value NULL into column '" + afterLastDot(column) + "', table '" +
               beforeLastDot(column) + "'; column does not allow nulls. The statement has been terminated.";
    }
    if (startsWith(message, "UNIQUE constraint failed: "))
        return duplicateKeyMessage(message.substr(26), catalogue) + " The statement has been terminated.";
    if (startsWith(message, "table sb_source has "))
        return "Column name or number of supplied values does not match table definition.";
    if (startsWith(message, "near \"")) {
        size_t end = message.find('"', 6);
        return "Incorrect syntax near '" + message.substr(6, end - 6) + "'.";
    }
    // SQLite's parser and its expression trees are shallower than SQL Server's; what they refuse
    // is nested too deeply all the same.
    if (message == "parser stack overflow" || startsWith(message, "Expression tree is too large"))
        return NestingLimit::message;
    if (message == "incomplete input")
        return "Incorrect syntax near the end of the statement.";
    if (startsWith(message, "sub-select returns "))
        return "Only one expression can be specified in the select list when the subquery is not introduced "
               "with EXISTS.";
    if (startsWith(message, "no such function: "))
        return "'" + message.substr(18) + "' is not a recognized built-in function name.";
    return message;
}

}  // namespace pensora::sql
