#pragma once

#include "sql/SqlToken.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pensora::sql {

// Reads a range of tokens front to back for the statement rules of the embedded server.
class TokenCursor {
public:
    TokenCursor(const std::vector<SqlToken>& tokens, size_t begin, size_t end)
        : tokens_(tokens), pos_(begin), end_(end)
    {
    }

    bool atEnd() const { return pos_ >= end_; }
    size_t position() const { return pos_; }
    size_t end() const { return end_; }
    void seek(size_t position) { pos_ = position; }
    const std::vector<SqlToken>& tokens() const { return tokens_; }

    // The token `ahead` places on, or an empty symbol past the end.
    const SqlToken& peek(size_t ahead = 0) const
    {
        static const SqlToken none;
        return pos_ + ahead < end_ ? tokens_[pos_ + ahead] : none;
    }
    const SqlToken& take() { return tokens_[pos_++]; }

    bool peekKeyword(std::string_view keyword, size_t ahead = 0) const { return peek(ahead).isKeyword(keyword); }
    bool takeKeyword(std::string_view keyword)
    {
        if (!peekKeyword(keyword))
            return false;
        ++pos_;
        return true;
    }
    bool takeSymbol(std::string_view symbol)
    {
        if (!peek().isSymbol(symbol))
            return false;
        ++pos_;
        return true;
    }

    // The position of the parenthesis that closes the one at `open`, or end() when unbalanced.
    size_t matchingParenthesis(size_t open) const
    {
        int depth = 0;
        for (size_t i = open; i < end_; ++i) {
            if (tokens_[i].isSymbol("("))
                ++depth;
            else if (tokens_[i].isSymbol(")") && --depth == 0)
                return i;
        }
        return end_;
    }

    // The first position from here, outside parentheses, holding one of the keywords or symbols;
    // end() when there is none.
    size_t findTopLevel(std::initializer_list<std::string_view> stops) const
    {
        int depth = 0;
        for (size_t i = pos_; i < end_; ++i) {
            const SqlToken& token = tokens_[i];
            if (token.isSymbol("("))
                ++depth;
            else if (token.isSymbol(")"))
                --depth;
            if (depth != 0)
                continue;
            for (auto stop : stops)
                if (token.isKeyword(stop) || token.isSymbol(stop))
                    return i;
        }
        return end_;
    }

private:
    const std::vector<SqlToken>& tokens_;
    size_t pos_;
    size_t end_;
};

}  // namespace pensora::sql
