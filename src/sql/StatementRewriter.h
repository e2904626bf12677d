#pragma once

#include "sql/ColumnType.h"
#include "sql/SortKeyOrder.h"
#include "sql/SqlToken.h"
#include "sql/StatementPlan.h"
#include "sql/TableInfo.h"
#include "sql/TokenRewriter.h"

#include <optional>
#include <string_view>
#include <vector>

namespace pensora::sql {

class ServerCatalogue;
class TokenCursor;

// Turns one T-SQL statement into the embedded server's plan, choosing the rule by the statement's
// leading words: queries and data changes become SQLite text (values converted into the target
// column types); CREATE/DROP DATABASE, CREATE/ALTER/DROP TABLE and CREATE/DROP INDEX become
// catalogue changes. A statement that matches no rule is refused as a whole.
class StatementRewriter {
public:
    explicit StatementRewriter(ServerCatalogue& catalogue);

    StatementPlan plan(const std::vector<SqlToken>& tokens, size_t begin, size_t end);

private:
    using Handler = StatementPlan (StatementRewriter::*)(TokenCursor&);
    struct Rule {
        std::vector<std::string_view> leadingWords;
        Handler handler;
    };
    static const std::vector<Rule>& rules();

    StatementPlan select(TokenCursor& cursor);
    std::string orderedByKey(const TokenCursor& cursor, const SortKeyOrder::Term& term, const std::string& head,
                             StatementPlan& plan);
    static std::optional<std::string> withoutOrderBy(const TokenCursor& cursor, const SortKeyOrder::Term& term,
                                                     const std::string& head);
    StatementPlan insert(TokenCursor& cursor);
    StatementPlan update(TokenCursor& cursor);
    StatementPlan deleteRows(TokenCursor& cursor);
    StatementPlan truncateTable(TokenCursor& cursor);
    StatementPlan createDatabase(TokenCursor& cursor);
    StatementPlan dropDatabase(TokenCursor& cursor);
    StatementPlan createTable(TokenCursor& cursor);
    StatementPlan dropTable(TokenCursor& cursor);
    StatementPlan alterTable(TokenCursor& cursor);
    StatementPlan createIndex(TokenCursor& cursor);
    StatementPlan dropIndex(TokenCursor& cursor);

    // The declared column types of a rewritten INSERT source, where SQLite knows them.
    std::vector<std::optional<ColumnType>> declaredSourceTypes(const TokenCursor& cursor, size_t begin,
                                                               const std::string& query);
    // The SQLite text storing tokens [begin, end) into a column of the type: a literal converted
    // now, anything else wrapped in the conversion function.
    // With `bindings`, a literal becomes a parameter whose converted value is appended there.
    std::string convertedValue(TokenCursor& cursor, size_t begin, size_t end, const ColumnType& type,
                               std::vector<Value>* bindings = nullptr);
    struct InsertTarget {
        const TableInfo& table;
        std::vector<size_t> columns;  // the table's columns the values go to, in order
        bool listed;                  // named by the statement rather than all of them
    };
    void readInsertColumns(TokenCursor& cursor, InsertTarget& target);
    std::string insertedRows(TokenCursor& cursor, const InsertTarget& target, std::vector<Value>& bindings);
    ObjectName readName(TokenCursor& cursor);
    const TableInfo& existingTable(const ObjectName& name);
    std::string expression(TokenCursor& cursor, size_t end);
    ColumnInfo readColumnDefinition(TokenCursor& cursor, size_t end, std::string* primaryKeyName,
                                    size_t columnNumber);
    // A column definition or a table constraint of CREATE TABLE, up to `end`.
    void readTableElement(TokenCursor& cursor, size_t end, TableInfo& table, IndexInfo& key);
    static void addPrimaryKey(TableInfo& table, IndexInfo key);
    std::vector<std::string> readIndexColumns(TokenCursor& cursor);
    void skipIndexOptions(TokenCursor& cursor);
    std::string tableHolding(const ObjectName& name);

    ServerCatalogue& catalogue_;
    TokenRewriter tokens_;
};

}  // namespace pensora::sql
