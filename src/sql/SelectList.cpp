/*
 * Splits a select list's tokens into items at the commas outside parentheses, then judges each
 * item. It tells whether SQL Server would leave the item's column unnamed, and whether the item
 * opens with CASE, ISNULL or COALESCE. Both judgements walk the ranges selectItems returns, so
 * they agree on item boundaries.
 */
#include "sql/SelectList.h"

namespace pensora::sql {

namespace {

// Looks only at an item's first two and last two tokens, and needs a non-empty range, which
// selectItems gives. count ( * ) ends in ')' and is unnamed; t . * and x = a + b are named.
bool isNamed(const std::vector<SqlToken>& tokens, size_t begin, size_t end)
{
    const SqlToken& last = tokens[end - 1];
    if (last.isSymbol("*"))
        return end - begin == 1 || tokens[end - 2].isSymbol(".");
    if (end - begin >= 2 && tokens[begin].isName() && tokens[begin + 1].isSymbol("="))
        return true;  // alias = expression
    if (last.kind == SqlToken::Kind::String)
        return end - begin >= 2 && tokens[end - 2].isKeyword("as");
    // A column, table.column, or an expression followed by its alias; END closes a CASE and
    // NULL is a value, neither a name.
    return last.isName() && !last.isKeyword("end") && !last.isKeyword("null");
}

}  // namespace

std::vector<std::pair<size_t, size_t>> selectItems(const std::vector<SqlToken>& tokens, size_t begin, size_t end)
{
    std::vector<std::pair<size_t, size_t>> found;
    int depth = 0;
    size_t itemBegin = begin;
    // Runs one step past end so the last item closes as if a comma followed. For a , f ( b , c )
    // the inner comma is at depth 1, giving [0,1) and [2,8).
    for (size_t i = begin; i <= end; ++i) {
        if (i < end) {
            if (tokens[i].isSymbol("("))
                ++depth;
            else if (tokens[i].isSymbol(")"))
                --depth;
            if (depth != 0 || !tokens[i].isSymbol(","))
                continue;
        }
        // Drops empty items, so doubled or trailing commas give no range.
        if (i > itemBegin)
            found.emplace_back(itemBegin, i);
        itemBegin = i + 1;
    }
    return found;
}

std::vector<size_t> unnamedColumnEnds(const std::vector<SqlToken>& tokens, size_t begin, size_t end)
{
    std::vector<size_t> unnamed;
    for (auto [itemBegin, itemEnd] : selectItems(tokens, begin, end))
        if (!isNamed(tokens, itemBegin, itemEnd))
            unnamed.push_back(itemEnd);
    return unnamed;
}

std::vector<size_t> passThroughColumns(const std::vector<SqlToken>& tokens, size_t begin, size_t end)
{
    std::vector<size_t> found;
    auto list = selectItems(tokens, begin, end);
    for (size_t i = 0; i < list.size(); ++i) {
        const SqlToken& first = tokens[list[i].first];
        if (first.isKeyword("case") || first.isKeyword("isnull") || first.isKeyword("coalesce"))
            found.push_back(i);
    }
    return found;
}

}  // namespace pensora::sql
