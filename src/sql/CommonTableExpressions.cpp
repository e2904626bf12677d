#include "sql/CommonTableExpressions.h"

#include <strings.h>

namespace pensora::sql {

namespace {

// The position of the ')' closing the '(' at `open`, or `end` when it is not closed.
size_t closing(const std::vector<SqlToken>& tokens, size_t open, size_t end)
{
    int depth = 0;
    for (size_t i = open; i < end; ++i) {
        if (tokens[i].isSymbol("("))
            ++depth;
        else if (tokens[i].isSymbol(")") && --depth == 0)
            return i;
    }
    return end;
}

bool readsFrom(const std::vector<SqlToken>& tokens, size_t from, size_t to, const std::string& name)
{
    for (size_t i = from + 1; i < to; ++i) {
        const SqlToken& before = tokens[i - 1];
        bool source = before.isKeyword("from") || before.isKeyword("join") || before.isSymbol(",");
        if (source && tokens[i].isName() && tokens[i].text.size() == name.size() &&
            strncasecmp(tokens[i].text.data(), name.data(), name.size()) == 0)
            return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> selfReferringCommonTable(const std::vector<SqlToken>& tokens, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i) {
        if (!tokens[i].isKeyword("with"))
            continue;
        for (size_t j = i + 1; j < end && tokens[j].isName();) {
            std::string name = tokens[j++].text;
            if (j < end && tokens[j].isSymbol("("))
                j = closing(tokens, j, end) + 1;
            if (j + 1 >= end || !tokens[j].isKeyword("as") || !tokens[j + 1].isSymbol("("))
                break;
            size_t close = closing(tokens, j + 1, end);
            if (readsFrom(tokens, j + 1, close, name))
                return name;
            j = close + 1;
            if (j >= end || !tokens[j].isSymbol(","))
                break;
            ++j;
        }
    }
    return std::nullopt;
}

}  // namespace pensora::sql
