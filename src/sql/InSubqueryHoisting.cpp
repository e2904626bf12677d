#include "sql/InSubqueryHoisting.h"

#include "sql/SqliteHandle.h"
#include "sql/SqlError.h"
#include "sql/TokenCursor.h"
#include "sql/TokenRewriter.h"

#include <sqlite3.h>

namespace pensora::sql {

namespace {

// Tokens [open, close] of a parenthesised subquery: "(" SELECT ... ")".
struct Subquery {
    size_t open;
    size_t close;
};

bool holdsTopLevelUnion(const TokenCursor& cursor, size_t open, size_t close)
{
    TokenCursor inside(cursor.tokens(), open + 1, close);
    return inside.findTopLevel({"union"}) != close;
}

// The IN (SELECT ...) subqueries at the top level of tokens [begin, end).
std::vector<Subquery> inSubqueries(const TokenCursor& cursor, size_t begin, size_t end)
{
    std::vector<Subquery> found;
    const auto& tokens = cursor.tokens();
    TokenCursor clause(tokens, begin, end);
    for (size_t i = begin; i + 2 < end;) {
        clause.seek(i);
        size_t at = clause.findTopLevel({"in"});
        if (at + 2 >= end)
            break;
        if (tokens[at + 1].isSymbol("(") && tokens[at + 2].isKeyword("select")) {
            size_t close = clause.matchingParenthesis(at + 1);
            if (close == end)
                break;
            found.push_back({at + 1, close});
            i = close + 1;
        } else {
            i = at + 1;
        }
    }
    return found;
}

// The hoisted text prepares only when no subquery names a column of the outer query; double-quoted
// names that resolve nowhere must fail then rather than read as texts.
bool prepares(SqliteHandle& sqlite, const std::string& text)
{
    int quotedTexts = 1;
    sqlite3_db_config(sqlite.get(), SQLITE_DBCONFIG_DQS_DML, -1, &quotedTexts);
    sqlite3_db_config(sqlite.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(sqlite.get(), text.data(), static_cast<int>(text.size()), &statement, nullptr);
    sqlite3_finalize(statement);
    sqlite3_db_config(sqlite.get(), SQLITE_DBCONFIG_DQS_DML, quotedTexts, nullptr);
    return result == SQLITE_OK;
}

}  // namespace

std::optional<std::string> InSubqueryHoisting::rewrite(TokenCursor& cursor, TokenRewriter& rewriter,
                                                       SqliteHandle& sqlite)
{
    // SELECT ... FROM ( ... UNION ... ) [AS] alias WHERE ...
    if (!cursor.peekKeyword("select"))
        return std::nullopt;
    const auto& tokens = cursor.tokens();
    size_t from = cursor.findTopLevel({"from"});
    if (from + 1 >= cursor.end() || !tokens[from + 1].isSymbol("("))
        return std::nullopt;
    size_t derivedClose = cursor.matchingParenthesis(from + 1);
    if (derivedClose == cursor.end() || !holdsTopLevelUnion(cursor, from + 1, derivedClose))
        return std::nullopt;
    size_t where = derivedClose + 1;
    if (where < cursor.end() && tokens[where].isKeyword("as"))
        ++where;
    if (where < cursor.end() && tokens[where].isName() && !tokens[where].isKeyword("where"))
        ++where;
    if (where >= cursor.end() || !tokens[where].isKeyword("where"))
        return std::nullopt;
    TokenCursor clause(tokens, where + 1, cursor.end());
    size_t clauseEnd = clause.findTopLevel({"group", "having", "order", "union", "except", "intersect"});
    auto subqueries = inSubqueries(cursor, where + 1, clauseEnd);
    if (subqueries.empty())
        return std::nullopt;

    std::string with = "WITH ", query;
    size_t next = cursor.position();
    for (size_t i = 0; i < subqueries.size(); ++i) {
        std::string name = "sb_in_" + std::to_string(i + 1);
        std::string body;
        rewriter.rewrite(tokens, subqueries[i].open + 1, subqueries[i].close, body);
        with += (i ? ", " : "") + name + " AS MATERIALIZED (" + body + ")";
        rewriter.rewrite(tokens, next, subqueries[i].open + 1, query);
        TokenRewriter::append(query, "SELECT * FROM " + name, false);
        next = subqueries[i].close;
    }
    rewriter.rewrite(tokens, next, cursor.end(), query);
    std::string text = with + " " + query;
    if (!prepares(sqlite, text))
        return std::nullopt;
    cursor.seek(cursor.end());
    return text;
}

}  // namespace pensora::sql
