#include "sql/MaterialisedUnion.h"

#include "sql/HashedMembership.h"
#include "sql/TokenCursor.h"
#include "sql/TokenRewriter.h"

#include <utility>

namespace pensora::sql {

namespace {

constexpr const char* unionName = "sb_union";
constexpr const char* guardName = "sb_guard";

bool holdsTopLevel(const TokenCursor& cursor, size_t begin, size_t end, std::string_view word)
{
    TokenCursor inside(cursor.tokens(), begin, end);
    return inside.findTopLevel({word}) != end;
}

// True when tokens [begin, end) hold "IN (SELECT" outside parentheses.
bool holdsInSubquery(const TokenCursor& cursor, size_t begin, size_t end)
{
    const auto& tokens = cursor.tokens();
    TokenCursor clause(tokens, begin, end);
    for (size_t at = clause.findTopLevel({"in"}); at + 2 < end; at = clause.findTopLevel({"in"})) {
        if (tokens[at + 1].isSymbol("(") && tokens[at + 2].isKeyword("select"))
            return true;
        clause.seek(at + 1);
    }
    return false;
}

// The subquery of a WHERE clause [begin, end) that is "column IN (SELECT ...)" and nothing else,
// as tokens [first, last).
std::optional<std::pair<size_t, size_t>> soleMembership(const TokenCursor& cursor, size_t begin, size_t end)
{
    const auto& tokens = cursor.tokens();
    size_t at = begin;
    if (at >= end || !tokens[at].isName())
        return std::nullopt;
    for (++at; at + 1 < end && tokens[at].isSymbol(".") && tokens[at + 1].isName(); at += 2) {
    }
    if (at + 2 >= end || !tokens[at].isKeyword("in") || !tokens[at + 1].isSymbol("(") ||
        !tokens[at + 2].isKeyword("select"))
        return std::nullopt;
    size_t close = cursor.matchingParenthesis(at + 1);
    if (close + 1 != end)
        return std::nullopt;
    return std::make_pair(at + 2, close);
}

// When the WHERE clause [begin, end) keeps only the rows whose column is among a subquery's
// values, and the subquery stands by itself: the common table expression that tells whether the
// subquery gives any row, and the union's rows are made only when it does. Against an empty list
// no row can pass, and the union of every office's accounts would be built for nothing: that is
// the answer of the duplicate checks on sound data. SQL Server's semi-join does not read its other
// input either when the list is empty.
// The question is put to the hash set that answers the IN afterwards, when one does: the
// subquery then runs once.
std::optional<std::string> guardOf(const TokenCursor& cursor, TokenRewriter& rewriter, size_t begin, size_t end)
{
    auto subquery = soleMembership(cursor, begin, end);
    if (!subquery)
        return std::nullopt;
    std::string any;
    if (auto set = rewriter.hashedSetArguments(cursor.tokens(), begin)) {
        any = std::string(HashedMembership::anyFunction) + "(" + *set + ")";
    } else {
        std::string query;
        rewriter.rewrite(cursor.tokens(), subquery->first, subquery->second, query);
        if (!rewriter.standsAlone(query))
            return std::nullopt;
        any = "EXISTS (" + query + ")";
    }
    return std::string(guardName) + " AS MATERIALIZED (SELECT " + any + " AS sb_any), ";
}

}  // namespace

std::optional<std::string> MaterialisedUnion::rewrite(TokenCursor& cursor, TokenRewriter& rewriter)
{
    // SELECT ... FROM ( ... UNION ... ) [[AS] alias] WHERE ... IN (SELECT ...) ...
    if (!cursor.peekKeyword("select"))
        return std::nullopt;
    const auto& tokens = cursor.tokens();
    size_t from = cursor.findTopLevel({"from"});
    if (from + 1 >= cursor.end() || !tokens[from + 1].isSymbol("("))
        return std::nullopt;
    size_t open = from + 1;
    size_t close = cursor.matchingParenthesis(open);
    if (close == cursor.end() || !holdsTopLevel(cursor, open + 1, close, "union"))
        return std::nullopt;
    size_t where = close + 1;
    if (where < cursor.end() && tokens[where].isKeyword("as"))
        ++where;
    if (where < cursor.end() && tokens[where].isName() && !tokens[where].isKeyword("where"))
        ++where;
    if (where >= cursor.end() || !tokens[where].isKeyword("where"))
        return std::nullopt;
    TokenCursor clause(tokens, where + 1, cursor.end());
    size_t clauseEnd = clause.findTopLevel({"group", "having", "order", "union"});
    if (!holdsInSubquery(cursor, where + 1, clauseEnd))
        return std::nullopt;

    // The union's rows are this query's alone when no other query is joined to it by a set operator.
    bool alone = clause.findTopLevel({"union", "except", "intersect"}) == cursor.end();
    auto guard = alone ? guardOf(cursor, rewriter, where + 1, clauseEnd) : std::nullopt;
    std::string text = "WITH " + guard.value_or("") + unionName + " AS MATERIALIZED (";
    if (guard)
        text += std::string("SELECT sb_u.* FROM ") + guardName + ", (";
    rewriter.rewrite(tokens, open + 1, close, text);
    if (guard)
        text += std::string(") sb_u WHERE ") + guardName + ".sb_any";
    text += ") ";
    rewriter.rewrite(tokens, cursor.position(), open, text);
    TokenRewriter::append(text, unionName, true);
    rewriter.rewrite(tokens, close + 1, cursor.end(), text);
    cursor.seek(cursor.end());
    return text;
}

}  // namespace pensora::sql
