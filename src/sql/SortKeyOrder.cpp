#include "sql/SortKeyOrder.h"

#include "sql/SelectList.h"
#include "sql/ServerFunctions.h"
#include "sql/SqlError.h"
#include "sql/SqliteHandle.h"
#include "sql/TokenCursor.h"

#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace pensora::sql {

namespace {

bool sameName(const SqlToken& a, const SqlToken& b) { return strcasecmp(a.text.c_str(), b.text.c_str()) == 0; }

// A column, with its table or not: names joined by dots.
bool isColumnReference(const std::vector<SqlToken>& tokens, size_t begin, size_t end)
{
    if ((end - begin) % 2 == 0)
        return false;
    for (size_t i = begin; i < end; ++i)
        if ((i - begin) % 2 == 0 ? !tokens[i].isName() : !tokens[i].isSymbol("."))
            return false;
    return true;
}

// The number of the one select item that is the named column; nothing when none is, when
// another item bears the name too (an alias), or when a '*' makes the numbers uncertain.
std::optional<int> columnNamed(const std::vector<SqlToken>& tokens, size_t listBegin, size_t listEnd,
                               const SqlToken& name)
{
    std::optional<int> found;
    int number = 0;
    for (auto [begin, end] : selectItems(tokens, listBegin, listEnd)) {
        if (tokens[end - 1].isSymbol("*"))
            return std::nullopt;
        if (sameName(tokens[end - 1], name)) {
            if (found || !isColumnReference(tokens, begin, end))
                return std::nullopt;
            found = number;
        }
        ++number;
    }
    return found;
}

constexpr std::string_view sortStep = "USE TEMP B-TREE FOR ORDER BY";

// The steps of the query's plan, each with the depth it is nested at.
std::vector<std::string> planSteps(SqliteHandle& sqlite, const std::string& query)
{
    auto plan = sqlite.prepare("EXPLAIN QUERY PLAN " + query);
    std::vector<std::string> steps;
    std::vector<int> open;  // the ids of the steps that enclose the current one
    while (sqlite3_step(plan.get()) == SQLITE_ROW) {
        int id = sqlite3_column_int(plan.get(), 0), parent = sqlite3_column_int(plan.get(), 1);
        while (!open.empty() && open.back() != parent)
            open.pop_back();
        auto detail = reinterpret_cast<const char*>(sqlite3_column_text(plan.get(), 3));
        steps.push_back(std::string(open.size(), ' ') + (detail ? detail : ""));
        open.push_back(id);
    }
    return steps;
}

}  // namespace

std::optional<SortKeyOrder::Term> SortKeyOrder::find(const std::vector<SqlToken>& tokens, size_t begin,
                                                     size_t listBegin, size_t listEnd, size_t end)
{
    if (begin + 1 >= end || !tokens[begin].isKeyword("select") || tokens[begin + 1].isKeyword("distinct") ||
        tokens[begin + 1].isKeyword("top"))
        return std::nullopt;
    TokenCursor rest(tokens, listEnd, end);
    if (rest.findTopLevel({"group", "union", "except", "intersect"}) != end)
        return std::nullopt;
    size_t order = rest.findTopLevel({"order"});
    size_t name = order + 2;
    if (name >= end || !tokens[order + 1].isKeyword("by") || !tokens[name].isName())
        return std::nullopt;
    bool alone = name + 1 == end ||
                 (name + 2 == end && (tokens[name + 1].isKeyword("asc") || tokens[name + 1].isKeyword("desc")));
    if (!alone)
        return std::nullopt;
    auto column = columnNamed(tokens, listBegin, listEnd, tokens[name]);
    if (!column)
        return std::nullopt;
    return Term{name, *column, name + 2 == end && tokens[name + 1].isKeyword("desc")};
}

bool SortKeyOrder::sortsUnderCollation(SqliteHandle& sqlite, const std::string& query, int column)
{
    if (!readsCollatedColumn(sqlite, query, column))
        return false;
    auto steps = planSteps(sqlite, query);
    return std::any_of(steps.begin(), steps.end(), [](const std::string& step) {
        size_t detail = step.find_first_not_of(' ');
        return detail != std::string::npos && std::string_view(step).substr(detail) == sortStep;
    });
}

bool SortKeyOrder::readsCollatedColumn(SqliteHandle& sqlite, const std::string& query, int column)
{
    SqliteStatement statement;
    try {
        statement = sqlite.prepare(query);
    } catch (const SqlError&) {
        return false;  // the query fails as it stands, and says so when it runs
    }
    const char* database = sqlite3_column_database_name(statement.get(), column);
    const char* table = sqlite3_column_table_name(statement.get(), column);
    const char* origin = sqlite3_column_origin_name(statement.get(), column);
    const char* collation = nullptr;
    return database && table && origin &&
           sqlite3_table_column_metadata(sqlite.get(), database, table, origin, nullptr, &collation, nullptr, nullptr,
                                         nullptr) == SQLITE_OK &&
           collation && strcasecmp(collation, ServerFunctions::collation) == 0;
}

bool SortKeyOrder::samePlanUnsorted(SqliteHandle& sqlite, const std::string& query, const std::string& unsorted)
{
    try {
        // The query's own sort is the one step at the outermost level that the other lacks.
        auto steps = planSteps(sqlite, query);
        steps.erase(std::remove(steps.begin(), steps.end(), sortStep), steps.end());
        return steps == planSteps(sqlite, unsorted);
    } catch (const SqlError&) {
        return false;
    }
}

}  // namespace pensora::sql
