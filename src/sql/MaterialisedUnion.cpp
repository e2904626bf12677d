#include "sql/MaterialisedUnion.h"

#include "sql/TokenCursor.h"
#include "sql/TokenRewriter.h"

namespace pensora::sql {

namespace {

constexpr const char* unionName = "sb_union";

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
    if (!holdsInSubquery(cursor, where + 1, clause.findTopLevel({"group", "having", "order", "union"})))
        return std::nullopt;

    std::string text = std::string("WITH ") + unionName + " AS MATERIALIZED (";
    rewriter.rewrite(tokens, open + 1, close, text);
    text += ") ";
    rewriter.rewrite(tokens, cursor.position(), open, text);
    TokenRewriter::append(text, unionName, true);
    rewriter.rewrite(tokens, close + 1, cursor.end(), text);
    cursor.seek(cursor.end());
    return text;
}

}  // namespace pensora::sql
