#include "sql/StatementRewriter.h"

#include "sql/InsertShapes.h"
#include "sql/MaterialisedUnion.h"
#include "sql/ServerCatalogue.h"
#include "sql/SqlError.h"
#include "sql/SqliteHandle.h"
#include "sql/TokenCursor.h"
#include "sql/SelectList.h"
#include "sql/SortKeyOrder.h"
#include "sql/UnsupportedStatement.h"
#include "sql/ValueConversion.h"

#include <sqlite3.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <strings.h>

namespace pensora::sql {

namespace {

// The name a source of INSERT ... SELECT goes by while its values are converted into the target.
constexpr const char* insertSource = "sb_source";

// The SQLite literal of a literal converted into the type; nothing when SQL Server would refuse it.
std::optional<std::string> convertedLiteral(const ColumnType& type, const ValueConversion::Input& input)
{
    auto result = ValueConversion::into(type, input);
    if (!result.ok())
        return std::nullopt;
    switch (result.kind) {
    case ValueConversion::Kind::Null: return "NULL";
    case ValueConversion::Kind::Integer: return std::to_string(result.integer);
    case ValueConversion::Kind::Real: return shortestDecimal(result.real);
    case ValueConversion::Kind::Text: return sqliteLiteral(result.textValue());
    }
    return std::nullopt;
}

// The literals a query's select list holds as items by themselves ("'P' as x", "'' x", "-1"), by
// item; none for a query of several SELECTs, whose items differ from one to the next, or one with
// TOP. Such a constant is converted once, here, instead of in every row copied (a third of the
// master file's columns are constants).
std::vector<std::optional<ValueConversion::Input>> sourceLiterals(const std::vector<SqlToken>& tokens, size_t begin,
                                                                  size_t end)
{
    TokenCursor query(tokens, begin, end);
    if (!query.takeKeyword("select"))
        return {};
    if (!query.takeKeyword("distinct"))
        query.takeKeyword("all");
    if (query.peekKeyword("top"))
        return {};
    size_t listEnd = query.findTopLevel({"from", "where", "group", "having", "order", "union", "except", "intersect"});
    if (TokenCursor(tokens, listEnd, end).findTopLevel({"union", "except", "intersect"}) != end)
        return {};
    std::vector<std::optional<ValueConversion::Input>> literals;
    for (auto [itemBegin, itemEnd] : selectItems(tokens, query.position(), listEnd)) {
        size_t valueEnd = itemBegin + (tokens[itemBegin].isSymbol("-") ? 2 : 1);
        size_t alias = valueEnd < itemEnd && tokens[valueEnd].isKeyword("as") ? valueEnd + 1 : valueEnd;
        bool bare = valueEnd <= itemEnd && (alias == itemEnd || (alias + 1 == itemEnd && tokens[alias].isName()));
        literals.push_back(bare ? literalInput(tokens, itemBegin, valueEnd) : std::nullopt);
    }
    return literals;
}

void expectEnd(const TokenCursor& cursor, const char* what)
{
    if (!cursor.atEnd())
        throw UnsupportedStatement(std::string("unexpected '") + cursor.peek().text + "' after " + what);
}

std::string takeName(TokenCursor& cursor, const char* what)
{
    if (!cursor.peek().isName())
        throw UnsupportedStatement(std::string("a name is missing for ") + what);
    return cursor.take().text;
}

std::optional<int> typeArgument(const SqlToken& token)
{
    if (token.isKeyword("max"))
        return -1;
    if (token.kind != SqlToken::Kind::Number)
        return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
    if (error != std::errc() || end != token.text.data() + token.text.size())
        return std::nullopt;
    return value;
}

}  // namespace

StatementRewriter::StatementRewriter(ServerCatalogue& catalogue) : catalogue_(catalogue), tokens_(catalogue) {}

const std::vector<StatementRewriter::Rule>& StatementRewriter::rules()
{
    static const std::vector<Rule> table = {
        {{"select"}, &StatementRewriter::select},
        {{"with"}, &StatementRewriter::select},
        {{"("}, &StatementRewriter::select},
        {{"insert"}, &StatementRewriter::insert},
        {{"update"}, &StatementRewriter::update},
        {{"delete"}, &StatementRewriter::deleteRows},
        {{"truncate", "table"}, &StatementRewriter::truncateTable},
        {{"create", "database"}, &StatementRewriter::createDatabase},
        {{"drop", "database"}, &StatementRewriter::dropDatabase},
        {{"create", "table"}, &StatementRewriter::createTable},
        {{"drop", "table"}, &StatementRewriter::dropTable},
        {{"alter", "table"}, &StatementRewriter::alterTable},
        {{"create", "index"}, &StatementRewriter::createIndex},
        {{"create", "unique"}, &StatementRewriter::createIndex},
        {{"create", "clustered"}, &StatementRewriter::createIndex},
        {{"create", "nonclustered"}, &StatementRewriter::createIndex},
        {{"drop", "index"}, &StatementRewriter::dropIndex},
    };
    return table;
}

StatementPlan StatementRewriter::plan(const std::vector<SqlToken>& tokens, size_t begin, size_t end)
{
    for (const auto& rule : rules()) {
        bool matches = true;
        for (size_t i = 0; i < rule.leadingWords.size() && matches; ++i) {
            const SqlToken& token = begin + i < end ? tokens[begin + i] : SqlToken{};
            matches = token.isKeyword(rule.leadingWords[i]) || token.isSymbol(rule.leadingWords[i]);
        }
        if (matches) {
            auto found = TextIntComparisons::find(
                tokens, begin, end, [this](const ObjectName& name) { return catalogue_.findTable(name.sqliteName()); },
                [this](const ObjectName& name) { return catalogue_.rowEstimate(name.sqliteName()); });
            // A query only: a data change that reads the table it changes keeps SQLite's own IN.
            if (rule.handler != &StatementRewriter::select)
                found.memberships.clear();
            tokens_.setComparisons(std::move(found));
            TokenCursor cursor(tokens, begin, end);
            return (this->*rule.handler)(cursor);
        }
    }
    throw UnsupportedStatement("no rule for its first word");
}

std::string StatementRewriter::expression(TokenCursor& cursor, size_t end)
{
    std::string out;
    tokens_.rewrite(cursor.tokens(), cursor.position(), end, out);
    cursor.seek(end);
    return out;
}

ObjectName StatementRewriter::readName(TokenCursor& cursor)
{
    size_t position = cursor.position();
    auto name = TokenRewriter::readObjectName(cursor.tokens(), position, cursor.end());
    if (!name)
        throw UnsupportedStatement("a table name is missing");
    cursor.seek(position);
    return *name;
}

const TableInfo& StatementRewriter::existingTable(const ObjectName& name)
{
    const TableInfo* table = catalogue_.findTable(name.sqliteName());
    if (!table)
        throw SqlError("Invalid object name '" + name.written + "'.");
    return *table;
}

// ---- queries and data changes -------------------------------------------------------------

StatementPlan StatementRewriter::select(TokenCursor& cursor)
{
    if (cursor.findTopLevel({"into"}) != cursor.end())
        throw UnsupportedStatement("SELECT ... INTO");
    StatementPlan plan;
    if (!cursor.peekKeyword("select")) {
        plan.sqlite = expression(cursor, cursor.end());
        return plan;
    }
    size_t topAt = cursor.peekKeyword("top", 1) ? 1 : cursor.peekKeyword("distinct", 1) && cursor.peekKeyword("top", 2) ? 2 : 0;
    std::string limit;
    size_t listBegin = cursor.position() + 1;
    if (topAt) {
        bool parenthesised = cursor.peek(topAt + 1).isSymbol("(");
        const SqlToken& count = cursor.peek(topAt + 1 + (parenthesised ? 1 : 0));
        if (count.kind != SqlToken::Kind::Number)
            throw UnsupportedStatement("TOP needs a number");
        limit = " LIMIT " + count.text;
        listBegin = cursor.position() + topAt + 2 + (parenthesised ? 2 : 0);
    } else if (cursor.peekKeyword("distinct", 1) || cursor.peekKeyword("all", 1)) {
        ++listBegin;
    }
    // Columns SQL Server leaves unnamed get an empty name, not SQLite's text of the expression.
    TokenCursor list(cursor.tokens(), listBegin, cursor.end());
    size_t listEnd = list.findTopLevel({"from", "where", "group", "having", "order", "union", "except", "intersect"});
    plan.passThroughColumns = passThroughColumns(cursor.tokens(), listBegin, listEnd);
    if (!topAt) {
        if (auto materialised = MaterialisedUnion::rewrite(cursor, tokens_)) {
            plan.sqlite = *materialised;
            return plan;
        }
    }
    std::string out;
    tokens_.rewrite(cursor.tokens(), cursor.position(), cursor.position() + (topAt ? topAt : listBegin - cursor.position()), out);
    size_t from = listBegin;
    for (size_t unnamedEnd : unnamedColumnEnds(cursor.tokens(), listBegin, listEnd)) {
        tokens_.rewrite(cursor.tokens(), from, unnamedEnd, out);
        out += " AS \"\"";
        from = unnamedEnd;
    }
    auto keyed = SortKeyOrder::find(cursor.tokens(), cursor.position(), listBegin, listEnd, cursor.end());
    tokens_.rewrite(cursor.tokens(), from, keyed ? keyed->name : cursor.end(), out);
    if (keyed)
        out = orderedByKey(cursor, *keyed, out, plan);
    cursor.seek(cursor.end());
    plan.sqlite = out + limit;
    return plan;
}

// The query with its ORDER BY name from `term` on, ordered by the name's key where SQLite would
// sort under the collation (`head` holds the query up to the name). The plan is given the query
// without the ORDER BY too when that runs as the ordered one does but for the sort.
std::string StatementRewriter::orderedByKey(const TokenCursor& cursor, const SortKeyOrder::Term& term,
                                            const std::string& head, StatementPlan& plan)
{
    std::string plain = head;
    tokens_.rewrite(cursor.tokens(), term.name, term.name + 1, plain);
    size_t tailAt = plain.size();
    tokens_.rewrite(cursor.tokens(), term.name + 1, cursor.end(), plain);
    if (!SortKeyOrder::sortsUnderCollation(catalogue_.sqlite(), plain, term.column))
        return plain;
    std::string name = plain.substr(head.size(), tailAt - head.size());
    name.erase(0, name.find_first_not_of(' '));
    std::string keyed = head + " " + SortKeyOrder::function + "(" + name + ")" + plain.substr(tailAt);
    auto unsorted = withoutOrderBy(cursor, term, head);
    if (unsorted && SortKeyOrder::samePlanUnsorted(catalogue_.sqlite(), keyed, *unsorted))
        plan.keyOrder = StatementPlan::KeyOrder{*unsorted, static_cast<size_t>(term.column), term.descending};
    return keyed;
}

// `head` without the ORDER BY it ends with; nothing when its end is not those words.
std::optional<std::string> StatementRewriter::withoutOrderBy(const TokenCursor& cursor, const SortKeyOrder::Term& term,
                                                             const std::string& head)
{
    std::string_view text = head;
    for (size_t word : {term.name - 1, term.name - 2}) {
        const std::string& written = cursor.tokens()[word].text;
        text = text.substr(0, text.find_last_not_of(' ') + 1);
        if (text.size() < written.size() ||
            strncasecmp(text.data() + text.size() - written.size(), written.c_str(), written.size()) != 0)
            return std::nullopt;
        text.remove_suffix(written.size());
    }
    return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

StatementPlan StatementRewriter::insert(TokenCursor& cursor)
{
    cursor.takeKeyword("insert");
    cursor.takeKeyword("into");
    InsertTarget target{existingTable(readName(cursor)), {}, false};
    readInsertColumns(cursor, target);
    std::string into = "INSERT INTO " + sqliteIdentifier(target.table.sqliteName);
    std::string columnList;
    for (size_t i = 0; i < target.columns.size(); ++i)
        columnList += (i ? "," : "") + sqliteIdentifier(target.table.columns[target.columns[i]].name);

    StatementPlan plan;
    plan.kind = StatementPlan::Kind::Action;
    if (cursor.takeKeyword("values")) {
        plan.sqlite = into + " (" + columnList + ") VALUES " + insertedRows(cursor, target, plan.bindings);
        if (plan.bindings.size() == target.columns.size())
            for (size_t column : target.columns)
                plan.bindingTypes.push_back(target.table.columns[column].type);
    } else if (cursor.peekKeyword("default") && cursor.peekKeyword("values", 1)) {
        plan.sqlite = into + " DEFAULT VALUES";
    } else if (cursor.peekKeyword("select") || cursor.peekKeyword("with") || cursor.peek().isSymbol("(")) {
        // The source's columns get names of their own, so that each is converted into its target.
        size_t sourceBegin = cursor.position();
        size_t sourceEnd = cursor.end();
        if (cursor.peek().isSymbol("(") && cursor.matchingParenthesis(sourceBegin) + 1 == sourceEnd) {
            ++sourceBegin;  // INSERT INTO t (SELECT ...): the query inside the parentheses
            --sourceEnd;
        }
        auto literals = sourceLiterals(cursor.tokens(), sourceBegin, sourceEnd);
        TokenCursor source(cursor.tokens(), sourceBegin, sourceEnd);
        std::string query = select(source).sqlite;
        auto sourceTypes = declaredSourceTypes(cursor, sourceBegin, query);
        std::string names, conversions;
        for (size_t i = 0; i < target.columns.size(); ++i) {
            std::string column = "c" + std::to_string(i + 1);
            names += (i ? "," : "") + column;
            const ColumnType& type = target.table.columns[target.columns[i]].type;
            bool fits = i < sourceTypes.size() && sourceTypes[i] && type.holdsEveryValueOf(*sourceTypes[i]);
            auto folded = i < literals.size() && literals[i] ? convertedLiteral(type, *literals[i]) : std::nullopt;
            conversions += (i ? "," : "") + (folded ? *folded : fits ? column : type.conversion(column));
        }
        plan.sqlite = std::string("WITH ") + insertSource + "(" + names + ") AS (" + query + ") " + into + " (" +
                      columnList + ") SELECT " + conversions + " FROM " + insertSource;
    } else {
        throw UnsupportedStatement("INSERT takes VALUES or a query");
    }
    return plan;
}

void StatementRewriter::readInsertColumns(TokenCursor& cursor, InsertTarget& target)
{
    target.listed = cursor.peek().isSymbol("(") && !cursor.peekKeyword("select", 1) && !cursor.peekKeyword("with", 1);
    if (!target.listed) {
        for (size_t i = 0; i < target.table.columns.size(); ++i)
            target.columns.push_back(i);
        return;
    }
    size_t close = cursor.matchingParenthesis(cursor.position());
    cursor.take();
    while (cursor.position() < close) {
        std::string column = takeName(cursor, "a column of INSERT");
        while (cursor.takeSymbol(".") && cursor.peek().isName())
            column = cursor.take().text;
        auto index = target.table.columnIndex(column);
        if (!index)
            throw SqlError("Invalid column name '" + column + "'.");
        target.columns.push_back(*index);
        if (!cursor.takeSymbol(",") && cursor.position() != close)
            throw UnsupportedStatement("a column list of INSERT");
    }
    cursor.seek(close + 1);
}

std::string StatementRewriter::insertedRows(TokenCursor& cursor, const InsertTarget& target,
                                            std::vector<Value>& bindings)
{
    // A single row takes its literals as parameters: rows of one shape share one prepared
    // statement. Many rows keep them in the text, within SQLite's limit on parameters.
    bool singleRow = cursor.peek().isSymbol("(") && cursor.matchingParenthesis(cursor.position()) + 1 == cursor.end();
    std::string rows;
    while (cursor.peek().isSymbol("(")) {
        size_t close = cursor.matchingParenthesis(cursor.position());
        cursor.take();
        std::vector<std::pair<size_t, size_t>> values;
        while (cursor.position() < close) {
            TokenCursor rest(cursor.tokens(), cursor.position(), close);
            size_t comma = rest.findTopLevel({","});
            values.emplace_back(cursor.position(), comma);
            cursor.seek(comma);
            cursor.takeSymbol(",");
        }
        cursor.seek(close + 1);
        if (values.size() != target.columns.size()) {
            if (!target.listed)
                throw SqlError("Column name or number of supplied values does not match table definition.");
            throw SqlError(std::string("There are ") + (values.size() > target.columns.size() ? "fewer" : "more") +
                           " columns in the INSERT statement than values specified in the VALUES clause. "
                           "The number of values in the VALUES clause must match the number of columns "
                           "specified in the INSERT statement.");
        }
        std::string row;
        for (size_t i = 0; i < values.size(); ++i)
            row += (i ? "," : "") + convertedValue(cursor, values[i].first, values[i].second,
                                                   target.table.columns[target.columns[i]].type,
                                                   singleRow ? &bindings : nullptr);
        rows += (rows.empty() ? "(" : ",(") + row + ")";
        cursor.takeSymbol(",");
    }
    expectEnd(cursor, "the VALUES of INSERT");
    return rows;
}

std::string StatementRewriter::convertedValue(TokenCursor& cursor, size_t begin, size_t end, const ColumnType& type,
                                              std::vector<Value>* bindings)
{
    // A literal is converted here, once, instead of by a function call in every run.
    const auto& tokens = cursor.tokens();
    if (auto input = literalInput(tokens, begin, end)) {
        if (bindings) {
            bindings->push_back(boundLiteral(type, *input));
            return "?";
        }
        if (auto converted = convertedLiteral(type, *input))
            return *converted;
        throw SqlError(ValueConversion::into(type, *input).error);
    }
    TokenCursor value(tokens, begin, end);
    return type.conversion(expression(value, end));
}

std::vector<std::optional<ColumnType>> StatementRewriter::declaredSourceTypes(const TokenCursor& cursor,
                                                                               size_t begin,
                                                                               const std::string& query)
{
    // SQLite reports the declared type of a compound query's column from its first arm alone,
    // which says nothing about the other arms' values.
    for (size_t i = begin; i < cursor.end(); ++i) {
        const SqlToken& token = cursor.tokens()[i];
        if (token.isKeyword("union") || token.isKeyword("except") || token.isKeyword("intersect"))
            return {};
    }
    std::vector<std::optional<ColumnType>> types;
    SqliteStatement statement;
    try {
        statement = catalogue_.sqlite().prepare(query);
    } catch (const SqlError&) {
        return {};  // the statement itself reports the fault when it runs
    }
    int count = sqlite3_column_count(statement.get());
    for (int i = 0; i < count; ++i) {
        const char* declared = sqlite3_column_decltype(statement.get(), i);
        std::string text = declared ? declared : "";
        for (auto& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        types.push_back(declared ? ColumnType::fromDeclaration(text) : std::nullopt);
    }
    return types;
}

StatementPlan StatementRewriter::update(TokenCursor& cursor)
{
    cursor.takeKeyword("update");
    ObjectName name = readName(cursor);
    const TableInfo& table = existingTable(name);
    if (!cursor.takeKeyword("set"))
        throw UnsupportedStatement("UPDATE needs SET");
    std::string assignments;
    while (true) {
        std::string column = takeName(cursor, "a column of UPDATE");
        while (cursor.takeSymbol(".") && cursor.peek().isName())
            column = cursor.take().text;
        auto index = table.columnIndex(column);
        if (!index)
            throw SqlError("Invalid column name '" + column + "'.");
        if (!cursor.takeSymbol("="))
            throw UnsupportedStatement("UPDATE assigns with '='");
        size_t stop = cursor.findTopLevel({",", "from", "where"});
        const ColumnInfo& target = table.columns[*index];
        assignments += (assignments.empty() ? "" : ", ") + sqliteIdentifier(target.name) + " = " +
                       convertedValue(cursor, cursor.position(), stop, target.type);
        cursor.seek(stop);
        if (!cursor.takeSymbol(","))
            break;
    }
    StatementPlan plan;
    plan.kind = StatementPlan::Kind::Action;
    plan.sqlite = "UPDATE " + sqliteIdentifier(table.sqliteName) + " SET " + assignments;
    if (!cursor.atEnd())
        plan.sqlite += " " + expression(cursor, cursor.end());
    return plan;
}

StatementPlan StatementRewriter::deleteRows(TokenCursor& cursor)
{
    cursor.takeKeyword("delete");
    cursor.takeKeyword("from");  // T-SQL lets FROM out
    ObjectName name = readName(cursor);
    const TableInfo& table = existingTable(name);
    if (!cursor.atEnd() && !cursor.peekKeyword("where"))
        throw UnsupportedStatement("DELETE takes one table and a WHERE clause");
    StatementPlan plan;
    plan.kind = StatementPlan::Kind::Action;
    plan.sqlite = "DELETE FROM " + sqliteIdentifier(table.sqliteName);
    if (!cursor.atEnd())
        plan.sqlite += " " + expression(cursor, cursor.end());
    return plan;
}

StatementPlan StatementRewriter::truncateTable(TokenCursor& cursor)
{
    cursor.takeKeyword("truncate");
    cursor.takeKeyword("table");
    ObjectName name = readName(cursor);
    expectEnd(cursor, "TRUNCATE TABLE");
    const TableInfo* table = catalogue_.findTable(name.sqliteName());
    if (!table)
        throw SqlError("Cannot find the object \"" + name.written +
                       "\" because it does not exist or you do not have permissions.");
    StatementPlan plan;
    plan.kind = StatementPlan::Kind::Action;
    plan.countsRows = false;
    plan.sqlite = "DELETE FROM " + sqliteIdentifier(table->sqliteName);
    return plan;
}

// ---- databases ----------------------------------------------------------------------------

StatementPlan StatementRewriter::createDatabase(TokenCursor& cursor)
{
    cursor.seek(cursor.position() + 2);
    std::string database = takeName(cursor, "CREATE DATABASE");
    expectEnd(cursor, "CREATE DATABASE");
    StatementPlan plan;
    plan.kind = StatementPlan::Kind::Schema;
    plan.changeSchema = [this, database] { catalogue_.createDatabase(database); };
    return plan;
}

StatementPlan StatementRewriter::dropDatabase(TokenCursor& cursor)
{
    cursor.seek(cursor.position() + 2);
    bool ifExists = cursor.peekKeyword("if") && cursor.peekKeyword("exists", 1);
    if (ifExists)
        cursor.seek(cursor.position() + 2);
    std::vector<std::string> databases;
    do
        databases.push_back(takeName(cursor, "DROP DATABASE"));
    while (cursor.takeSymbol(","));
    expectEnd(cursor, "DROP DATABASE");
    StatementPlan plan;
    plan.kind = StatementPlan::Kind::Schema;
    plan.changeSchema = [this, databases, ifExists] {
        for (const auto& database : databases)
            if (!ifExists || catalogue_.databaseExists(database))
                catalogue_.dropDatabase(database);
    };
    return plan;
}

// ---- tables -------------------------------------------------------------------------------

std::string StatementRewriter::tableHolding(const ObjectName& name)
{
    if (!catalogue_.databaseExists(name.database))
        throw SqlError("Database '" + name.database + "' does not exist. Make sure that the name is entered correctly.");
    return name.sqliteName();
}

ColumnInfo StatementRewriter::readColumnDefinition(TokenCursor& cursor, size_t end, std::string* primaryKeyName,
                                                   size_t columnNumber)
{
    ColumnInfo column;
    column.name = takeName(cursor, "a column");
    std::string typeName = takeName(cursor, "a column type");
    std::optional<int> length, scale;
    if (cursor.peek().isSymbol("(")) {
        cursor.take();
        length = typeArgument(cursor.peek());
        if (!length)
            throw UnsupportedStatement("the length of column " + column.name);
        cursor.take();
        if (cursor.takeSymbol(",")) {
            scale = typeArgument(cursor.peek());
            if (!scale)
                throw UnsupportedStatement("the scale of column " + column.name);
            cursor.take();
        }
        if (!cursor.takeSymbol(")"))
            throw UnsupportedStatement("the type of column " + column.name);
    }
    auto type = ColumnType::make(typeName, length, scale);
    if (!type)
        throw SqlError("Column, parameter, or variable #" + std::to_string(columnNumber) +
                       ": Cannot find data type " + typeName + ".");
    column.type = *type;
    while (cursor.position() < end) {
        if (cursor.takeKeyword("null"))
            continue;
        if (cursor.peekKeyword("not") && cursor.peekKeyword("null", 1)) {
            cursor.seek(cursor.position() + 2);
            column.nullable = false;
            continue;
        }
        if (cursor.takeKeyword("collate")) {
            takeName(cursor, "COLLATE");
            continue;
        }
        std::string constraintName;
        if (cursor.takeKeyword("constraint"))
            constraintName = takeName(cursor, "CONSTRAINT");
        if (primaryKeyName && cursor.peekKeyword("primary") && cursor.peekKeyword("key", 1)) {
            cursor.seek(cursor.position() + 2);
            if (!cursor.takeKeyword("clustered"))
                cursor.takeKeyword("nonclustered");
            *primaryKeyName = constraintName.empty() ? "PK_" + column.name : constraintName;
            column.nullable = false;
            continue;
        }
        throw UnsupportedStatement("'" + cursor.peek().text + "' in the definition of column " + column.name);
    }
    return column;
}

std::vector<std::string> StatementRewriter::readIndexColumns(TokenCursor& cursor)
{
    if (!cursor.takeSymbol("("))
        throw UnsupportedStatement("a column list in parentheses");
    std::vector<std::string> columns;
    do {
        columns.push_back(takeName(cursor, "an index column"));
        if (!cursor.takeKeyword("asc"))
            cursor.takeKeyword("desc");
    } while (cursor.takeSymbol(","));
    if (!cursor.takeSymbol(")"))
        throw UnsupportedStatement("the end of a column list");
    return columns;
}

void StatementRewriter::skipIndexOptions(TokenCursor& cursor)
{
    // WITH (PAD_INDEX = OFF, ...) and ON [PRIMARY]: storage details SQLite has no use for.
    if (cursor.peekKeyword("with") && cursor.peek(1).isSymbol("("))
        cursor.seek(cursor.matchingParenthesis(cursor.position() + 1) + 1);
    while (cursor.peekKeyword("on") || cursor.peekKeyword("textimage_on")) {
        cursor.take();
        takeName(cursor, "ON");
    }
}

StatementPlan StatementRewriter::createTable(TokenCursor& cursor)
{
    cursor.seek(cursor.position() + 2);
    ObjectName name = readName(cursor);
    std::string sqliteName = tableHolding(name);
    if (catalogue_.objectExists(sqliteName))
        throw SqlError("There is already an object named '" + name.name + "' in the database.");
    if (!cursor.peek().isSymbol("("))
        throw UnsupportedStatement("CREATE TABLE needs its columns");
    size_t close = cursor.matchingParenthesis(cursor.position());
    cursor.take();

    TableInfo table;
    table.database = name.database;
    table.schema = name.schema;
    table.name = name.name;
    IndexInfo key;
    while (cursor.position() < close) {
        size_t stop = std::min(cursor.findTopLevel({","}), close);
        readTableElement(cursor, stop, table, key);
        if (cursor.position() != stop)
            throw UnsupportedStatement("'" + cursor.peek().text + "' in CREATE TABLE");
        cursor.takeSymbol(",");
    }
    cursor.seek(close + 1);
    skipIndexOptions(cursor);
    expectEnd(cursor, "CREATE TABLE");
    if (table.columns.empty())
        throw UnsupportedStatement("a table without columns");
    if (!key.columns.empty())
        addPrimaryKey(table, key);
    StatementPlan plan;
    plan.kind = StatementPlan::Kind::Schema;
    plan.changeSchema = [this, table] { catalogue_.createTable(table); };
    return plan;
}

void StatementRewriter::readTableElement(TokenCursor& cursor, size_t end, TableInfo& table, IndexInfo& key)
{
    std::string constraintName;
    if (cursor.takeKeyword("constraint"))
        constraintName = takeName(cursor, "CONSTRAINT");
    if (cursor.peekKeyword("primary") && cursor.peekKeyword("key", 1)) {
        cursor.seek(cursor.position() + 2);
        if (!cursor.takeKeyword("clustered"))
            cursor.takeKeyword("nonclustered");
        key.name = constraintName.empty() ? "PK_" + table.name : constraintName;
        key.columns = readIndexColumns(cursor);
        skipIndexOptions(cursor);
        return;
    }
    if (!constraintName.empty())
        throw UnsupportedStatement("constraint " + constraintName);
    std::string columnKeyName;
    ColumnInfo column = readColumnDefinition(cursor, end, &columnKeyName, table.columns.size() + 1);
    if (table.columnIndex(column.name))
        throw SqlError("Column names in each table must be unique. Column name '" + column.name + "' in table '" +
                       table.name + "' is specified more than once.");
    if (!columnKeyName.empty()) {
        key.name = columnKeyName;
        key.columns = {column.name};
    }
    table.columns.push_back(std::move(column));
}

void StatementRewriter::addPrimaryKey(TableInfo& table, IndexInfo key)
{
    key.primaryKey = key.unique = true;
    for (auto& column : key.columns) {
        auto index = table.columnIndex(column);
        if (!index)
            throw SqlError("Column name '" + column + "' does not exist in the target table or view.");
        table.columns[*index].nullable = false;  // SQL Server makes key columns NOT NULL
        column = table.columns[*index].name;
    }
    table.indexes.push_back(std::move(key));
}

StatementPlan StatementRewriter::dropTable(TokenCursor& cursor)
{
    cursor.seek(cursor.position() + 2);
    bool ifExists = cursor.peekKeyword("if") && cursor.peekKeyword("exists", 1);
    if (ifExists)
        cursor.seek(cursor.position() + 2);
    std::vector<ObjectName> names;
    do
        names.push_back(readName(cursor));
    while (cursor.takeSymbol(","));
    expectEnd(cursor, "DROP TABLE");
    StatementPlan plan;
    plan.kind = StatementPlan::Kind::Schema;
    plan.changeSchema = [this, names, ifExists] {
        for (const auto& name : names) {
            const TableInfo* table = catalogue_.findTable(name.sqliteName());
            if (!table && ifExists)
                continue;
            if (!table)
                throw SqlError("Cannot drop the table '" + name.written +
                               "', because it does not exist or you do not have permission.");
            catalogue_.dropTable(*table);
        }
    };
    return plan;
}

StatementPlan StatementRewriter::alterTable(TokenCursor& cursor)
{
    cursor.seek(cursor.position() + 2);
    ObjectName name = readName(cursor);
    const TableInfo& table = existingTable(name);
    StatementPlan plan;
    plan.kind = StatementPlan::Kind::Schema;
    if (cursor.peekKeyword("alter") && cursor.peekKeyword("column", 1)) {
        cursor.seek(cursor.position() + 2);
        size_t columnAt = cursor.position();
        ColumnInfo changed = readColumnDefinition(cursor, cursor.end(), nullptr, 1);
        expectEnd(cursor, "ALTER COLUMN");
        auto index = table.columnIndex(changed.name);
        if (!index)
            throw SqlError("Invalid column name '" + cursor.tokens()[columnAt].text + "'.");
        std::vector<ColumnInfo> columns = table.columns;
        changed.name = columns[*index].name;  // SQL Server keeps the name as the table was created
        columns[*index] = changed;
        TableInfo before = table;
        plan.changeSchema = [this, before, columns] { catalogue_.rebuildTable(before, columns); };
        return plan;
    }
    if (cursor.takeKeyword("add")) {
        std::vector<ColumnInfo> added;
        do {
            size_t stop = cursor.findTopLevel({","});
            ColumnInfo column = readColumnDefinition(cursor, stop, nullptr, table.columns.size() + added.size() + 1);
            if (table.columnIndex(column.name))
                throw SqlError("Column names in each table must be unique. Column name '" + column.name +
                               "' in table '" + table.name + "' is specified more than once.");
            if (!column.nullable)
                throw UnsupportedStatement("a NOT NULL column added without a default");
            added.push_back(column);
        } while (cursor.takeSymbol(","));
        expectEnd(cursor, "ALTER TABLE ADD");
        TableInfo before = table;
        plan.changeSchema = [this, before, added] {
            for (const auto& column : added)
                catalogue_.addColumn(before, column);
        };
        return plan;
    }
    throw UnsupportedStatement("ALTER TABLE takes ALTER COLUMN and ADD");
}

// ---- indexes ------------------------------------------------------------------------------

StatementPlan StatementRewriter::createIndex(TokenCursor& cursor)
{
    cursor.takeKeyword("create");
    IndexInfo index;
    index.unique = cursor.takeKeyword("unique");
    if (!cursor.takeKeyword("clustered"))
        cursor.takeKeyword("nonclustered");
    if (!cursor.takeKeyword("index"))
        throw UnsupportedStatement("CREATE INDEX");
    index.name = takeName(cursor, "CREATE INDEX");
    if (!cursor.takeKeyword("on"))
        throw UnsupportedStatement("CREATE INDEX needs ON");
    ObjectName name = readName(cursor);
    index.columns = readIndexColumns(cursor);
    skipIndexOptions(cursor);
    expectEnd(cursor, "CREATE INDEX");
    const TableInfo* table = catalogue_.findTable(name.sqliteName());
    if (!table)
        throw SqlError("Cannot find the object \"" + name.written +
                       "\" because it does not exist or you do not have permissions.");
    if (table->findIndex(index.name))
        throw SqlError("The operation failed because an index or statistics with name '" + index.name +
                       "' already exists on table '" + table->schemaQualifiedName() + "'.");
    for (auto& column : index.columns) {
        auto position = table->columnIndex(column);
        if (!position)
            throw SqlError("Column name '" + column + "' does not exist in the target table or view.");
        column = table->columns[*position].name;
    }
    StatementPlan plan;
    plan.kind = StatementPlan::Kind::Schema;
    TableInfo target = *table;
    plan.changeSchema = [this, target, index] { catalogue_.createIndex(target, index); };
    return plan;
}

StatementPlan StatementRewriter::dropIndex(TokenCursor& cursor)
{
    cursor.seek(cursor.position() + 2);
    std::string indexName;
    ObjectName tableName;
    if (cursor.peek(1).isKeyword("on")) {
        indexName = takeName(cursor, "DROP INDEX");
        cursor.take();
        tableName = readName(cursor);
    } else {
        // table.index, schema.table.index or database.schema.table.index
        std::vector<std::string> parts;
        do
            parts.push_back(takeName(cursor, "DROP INDEX"));
        while (cursor.takeSymbol("."));
        if (parts.size() < 2 || parts.size() > 4)
            throw UnsupportedStatement("DROP INDEX needs the table");
        indexName = parts.back();
        parts.pop_back();
        tableName.name = parts.back();
        tableName.schema = parts.size() >= 2 ? parts[parts.size() - 2] : "dbo";
        tableName.database = parts.size() == 3 ? parts[0] : "master";
        for (const auto& part : parts)
            tableName.written += (tableName.written.empty() ? "" : ".") + part;
    }
    expectEnd(cursor, "DROP INDEX");
    const TableInfo& table = existingTable(tableName);
    const IndexInfo* index = table.findIndex(indexName);
    if (!index)
        throw SqlError("Cannot drop the index '" + tableName.written + "." + indexName +
                       "', because it does not exist or you do not have permission.");
    StatementPlan plan;
    plan.kind = StatementPlan::Kind::Schema;
    TableInfo target = table;
    IndexInfo dropped = *index;
    plan.changeSchema = [this, target, dropped] { catalogue_.dropIndex(target, dropped); };
    return plan;
}

}  // namespace pensora::sql
