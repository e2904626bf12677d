#include "sql/SqlTokenizer.h"

#include "sql/NestingLimit.h"
#include "sql/SqlError.h"

#include <strings.h>

#include <vector>

namespace pensora::sql {

namespace {

bool isWordStart(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '@' || c == '#' || u >= 0x80;
}

bool isWordChar(char c) { return isWordStart(c) || (c >= '0' && c <= '9') || c == '$'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Follows the parentheses and CASE expressions open around each token, so that a statement
// nested too deeply is refused before anything recurses through it.
class Nesting {
public:
    void measure(const SqlToken& token, const SqlToken* before)
    {
        if (token.isSymbol("("))
            open(Opening::Parenthesis);
        else if (token.isKeyword("case"))
            open(Opening::Case);
        else if (token.isSymbol(")"))
            closeParenthesis();
        else if (token.isKeyword("end") && !open_.empty() && open_.back() == Opening::Case)
            open_.pop_back();
        else if (token.isKeyword("select") && before && before->isSymbol("("))
            openSubquery();
    }

private:
    enum class Opening { Parenthesis, Subquery, Case };

    void open(Opening opening)
    {
        if (open_.size() >= NestingLimit::depth)
            NestingLimit::exceeded();
        open_.push_back(opening);
    }

    // The parenthesis just opened holds a query.
    void openSubquery()
    {
        if (subqueries_ >= NestingLimit::subqueries)
            NestingLimit::exceeded();
        open_.back() = Opening::Subquery;
        ++subqueries_;
    }

    void closeParenthesis()
    {
        // A CASE left open inside the parentheses ends with them.
        while (!open_.empty()) {
            Opening closed = open_.back();
            open_.pop_back();
            if (closed == Opening::Subquery)
                --subqueries_;
            if (closed != Opening::Case)
                return;
        }
    }

    std::vector<Opening> open_;
    size_t subqueries_ = 0;
};

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    std::vector<SqlToken> run()
    {
        std::vector<SqlToken> tokens;
        bool space = false;
        while (pos_ < text_.size()) {
            if (skipBlankOrComment()) {
                space = true;
                continue;
            }
            SqlToken token = next();
            token.spaceBefore = space;
            space = false;
            nesting_.measure(token, tokens.empty() ? nullptr : &tokens.back());
            tokens.push_back(std::move(token));
        }
        return tokens;
    }

private:
    bool skipBlankOrComment()
    {
        char c = text_[pos_];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            ++pos_;
            return true;
        }
        if (c == '-' && peek(1) == '-') {
            while (pos_ < text_.size() && text_[pos_] != '\n')
                ++pos_;
            return true;
        }
        if (c == '/' && peek(1) == '*') {
            size_t end = text_.find("*/", pos_ + 2);
            pos_ = end == std::string_view::npos ? text_.size() : end + 2;
            return true;
        }
        return false;
    }

    char peek(size_t ahead) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

    SqlToken next()
    {
        char c = text_[pos_];
        if ((c == 'N' || c == 'n') && peek(1) == '\'') {
            ++pos_;
            return quoted('\'', '\'', SqlToken::Kind::String);
        }
        if (c == '\'')
            return quoted('\'', '\'', SqlToken::Kind::String);
        if (c == '[')
            return quoted('[', ']', SqlToken::Kind::Identifier);
        if (c == '"')
            return quoted('"', '"', SqlToken::Kind::Identifier);
        if (isDigit(c) || (c == '.' && isDigit(peek(1))))
            return number();
        if (isWordStart(c)) {
            size_t start = pos_;
            while (pos_ < text_.size() && isWordChar(text_[pos_]))
                ++pos_;
            return {SqlToken::Kind::Word, std::string(text_.substr(start, pos_ - start))};
        }
        return symbol();
    }

    SqlToken quoted(char open, char close, SqlToken::Kind kind)
    {
        size_t start = pos_;
        ++pos_;
        std::string value;
        while (true) {
            if (pos_ >= text_.size())
                throw SqlError(unterminatedMessage(open, start), std::string(text_));
            char c = text_[pos_++];
            if (c == close) {
                if (pos_ < text_.size() && text_[pos_] == close) {  // doubled delimiter stands for itself
                    value += close;
                    ++pos_;
                    continue;
                }
                break;
            }
            value += c;
        }
        return {kind, std::move(value)};
    }

    std::string unterminatedMessage(char open, size_t start) const
    {
        std::string rest(text_.substr(start, 40));
        if (open == '\'')
            return "Unclosed quotation mark after the character string '" + rest.substr(1) + "'.";
        return "Unclosed delimited identifier starting at " + rest + ".";
    }

    SqlToken number()
    {
        size_t start = pos_;
        while (pos_ < text_.size() && (isDigit(text_[pos_]) || text_[pos_] == '.'))
            ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E') &&
            (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
            pos_ += 2;
            while (pos_ < text_.size() && isDigit(text_[pos_]))
                ++pos_;
        }
        return {SqlToken::Kind::Number, std::string(text_.substr(start, pos_ - start))};
    }

    SqlToken symbol()
    {
        static constexpr std::string_view twoCharacter[] = {"<>", "!=", "<=", ">=", "||", "!<", "!>"};
        for (auto candidate : twoCharacter) {
            if (text_.substr(pos_, 2) == candidate) {
                pos_ += 2;
                return {SqlToken::Kind::Symbol, std::string(candidate)};
            }
        }
        return {SqlToken::Kind::Symbol, std::string(1, text_[pos_++])};
    }

    std::string_view text_;
    size_t pos_ = 0;
    Nesting nesting_;
};

}  // namespace

bool SqlToken::isKeyword(std::string_view keyword) const
{
    return kind == Kind::Word && text.size() == keyword.size() &&
           strncasecmp(text.data(), keyword.data(), keyword.size()) == 0;
}

std::vector<SqlToken> SqlTokenizer::tokenize(std::string_view statement) { return Scanner(statement).run(); }

}  // namespace pensora::sql
