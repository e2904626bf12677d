#include "tds/BatchText.h"

#include "sql/SqlText.h"

#include <algorithm>
#include <cctype>

namespace pensora::tds::BatchText {

namespace {

bool wordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#' || c == '$' ||
           (static_cast<unsigned char>(c) & 0x80);
}

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Walks a text piece by piece: a word, a string or delimited identifier, a comment, blanks, or
// one other character. The walk never looks inside strings, identifiers and comments.
class Scanner {
public:
    enum class Piece { Word, Quoted, Comment, Blank, Other };

    explicit Scanner(std::string_view text) : text_(text) {}
    bool done() const { return at_ >= text_.size(); }
    size_t position() const { return at_; }

    // The next piece: its kind and [start, position()).
    Piece next()
    {
        start_ = at_;
        char c = text_[at_];
        if (c == '\'' || c == '"' || c == '[')
            return quoted(c == '[' ? ']' : c);
        if (c == 'N' && at_ + 1 < text_.size() && text_[at_ + 1] == '\'') {
            ++at_;
            return quoted('\'');
        }
        if (text_.substr(at_, 2) == "--") {
            at_ = std::min(text_.find('\n', at_), text_.size());
            return Piece::Comment;
        }
        if (text_.substr(at_, 2) == "/*")
            return blockComment();
        if (std::isspace(static_cast<unsigned char>(c))) {
            while (!done() && std::isspace(static_cast<unsigned char>(text_[at_])))
                ++at_;
            return Piece::Blank;
        }
        if (wordCharacter(c)) {
            while (!done() && wordCharacter(text_[at_]))
                ++at_;
            return Piece::Word;
        }
        ++at_;
        return Piece::Other;
    }
    std::string_view piece() const { return text_.substr(start_, at_ - start_); }
    size_t start() const { return start_; }

private:
    Piece quoted(char close)
    {
        for (++at_; at_ < text_.size(); ++at_) {
            if (text_[at_] != close)
                continue;
            if (at_ + 1 < text_.size() && text_[at_ + 1] == close) {
                ++at_;
                continue;
            }
            ++at_;
            return Piece::Quoted;
        }
        return Piece::Quoted;
    }

    // T-SQL block comments nest.
    Piece blockComment()
    {
        int depth = 0;
        while (at_ < text_.size()) {
            if (text_.substr(at_, 2) == "/*") {
                ++depth;
                at_ += 2;
            } else if (text_.substr(at_, 2) == "*/") {
                at_ += 2;
                if (--depth == 0)
                    break;
            } else {
                ++at_;
            }
        }
        return Piece::Comment;
    }

    std::string_view text_;
    size_t at_ = 0;
    size_t start_ = 0;
};

bool startsStatement(const std::string& word)
{
    static const char* const starts[] = {"set",    "select", "insert", "update", "delete",   "begin", "commit",
                                         "rollback", "declare", "exec", "execute", "if", "create", "drop",
                                         "alter", "truncate", "use", "print", "with", "save", "while"};
    return std::find(std::begin(starts), std::end(starts), word) != std::end(starts);
}

void addTrimmed(std::vector<std::string_view>& out, std::string_view text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return;
    size_t last = text.find_last_not_of(" \t\r\n");
    out.push_back(text.substr(first, last - first + 1));
}

}  // namespace

std::vector<std::string_view> statements(std::string_view batch)
{
    std::vector<std::string_view> found;
    Scanner scanner(batch);
    size_t begin = 0;
    int depth = 0;
    std::string first;  // the current statement's first word
    while (!scanner.done()) {
        auto piece = scanner.next();
        if (piece == Scanner::Piece::Other) {
            char c = scanner.piece()[0];
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            if (c == ';' && depth <= 0 && first != "declare") {
                addTrimmed(found, batch.substr(begin, scanner.start() - begin));
                begin = scanner.position();
                first.clear();
                depth = 0;
            }
            continue;
        }
        if (piece != Scanner::Piece::Word)
            continue;
        std::string word = lower(scanner.piece());
        if (first.empty()) {
            first = word;
            continue;
        }
        if (first == "set" && depth <= 0 && startsStatement(word)) {
            addTrimmed(found, batch.substr(begin, scanner.start() - begin));
            begin = scanner.start();
            first = word;
        }
    }
    addTrimmed(found, batch.substr(begin));
    return found;
}

std::vector<std::string> leadingWords(std::string_view statement, size_t limit)
{
    std::vector<std::string> words;
    Scanner scanner(statement);
    while (!scanner.done() && words.size() < limit) {
        auto piece = scanner.next();
        if (piece == Scanner::Piece::Word || piece == Scanner::Piece::Other)
            words.push_back(lower(scanner.piece()));
        else if (piece == Scanner::Piece::Quoted)
            words.emplace_back(scanner.piece());
    }
    return words;
}

std::string withParameters(std::string_view statement, const std::map<std::string, std::string>& literals)
{
    std::string out;
    out.reserve(statement.size() + 64);
    Scanner scanner(statement);
    while (!scanner.done()) {
        auto piece = scanner.next();
        if (piece == Scanner::Piece::Word && scanner.piece()[0] == '@') {
            auto found = literals.find(lower(scanner.piece()));
            if (found != literals.end()) {
                out += found->second;
                continue;
            }
        }
        out += scanner.piece();
    }
    return out;
}

std::vector<std::string> declaredParameters(std::string_view declaration)
{
    std::vector<std::string> names;
    Scanner scanner(declaration);
    int depth = 0;
    bool expectName = true;
    while (!scanner.done()) {
        auto piece = scanner.next();
        if (piece == Scanner::Piece::Other) {
            char c = scanner.piece()[0];
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            if (c == ',' && depth == 0)
                expectName = true;
        } else if (piece == Scanner::Piece::Word && expectName) {
            names.push_back(lower(scanner.piece()));
            expectName = false;
        }
    }
    return names;
}

std::optional<std::string> executeSqlCall(std::string_view statement)
{
    auto words = leadingWords(statement, statement.size());
    if (words.size() < 3 || (words[0] != "exec" && words[0] != "execute") || words[1] != "sp_executesql")
        return std::nullopt;
    auto unquoted = [](std::string_view quoted) -> std::optional<std::string> {
        if (!quoted.empty() && (quoted[0] == 'N' || quoted[0] == 'n'))
            quoted.remove_prefix(1);
        if (quoted.size() < 2 || quoted.front() != '\'' || quoted.back() != '\'')
            return std::nullopt;
        std::string text;
        for (size_t i = 1; i + 1 < quoted.size(); ++i) {
            text += quoted[i];
            if (quoted[i] == '\'' && quoted[i + 1] == '\'')
                ++i;
        }
        return text;
    };
    auto text = unquoted(words[2]);
    if (!text)
        return std::nullopt;
    // The arguments after the statement, split at commas: the declaration, then the values.
    std::vector<std::vector<std::string>> arguments;
    for (size_t i = 3; i < words.size(); ++i) {
        if (words[i] == ",")
            arguments.emplace_back();
        else if (!arguments.empty())
            arguments.back().push_back(words[i]);
    }
    if (arguments.empty())
        return text;
    auto declaration = arguments[0].size() == 1 ? unquoted(arguments[0][0]) : std::nullopt;
    if (!declaration)
        return std::nullopt;
    auto declared = declaredParameters(*declaration);
    std::map<std::string, std::string> literals;
    for (size_t i = 1; i < arguments.size(); ++i) {
        auto& argument = arguments[i];
        std::string name = i - 1 < declared.size() ? declared[i - 1] : std::string();
        if (argument.size() > 2 && argument[0].rfind('@', 0) == 0 && argument[1] == "=") {
            name = argument[0];
            argument.erase(argument.begin(), argument.begin() + 2);
        }
        std::string value;
        for (const auto& piece : argument)
            value += piece;
        if (name.empty() || value.empty())
            return std::nullopt;
        literals[name] = value;
    }
    return withParameters(*text, literals);
}

std::string literal(const sql::Value& value, bool unicode)
{
    switch (value.type()) {
    case sql::ValueType::Null:
        return "NULL";
    case sql::ValueType::Integer:
        return value.toText();
    case sql::ValueType::Decimal:
        return sql::shortestDecimal(*value.toDouble());
    case sql::ValueType::DateTime:
        return "'" + value.toDateTime()->iso() + "'";
    case sql::ValueType::Text: {
        const std::string& text = *value.textIf();
        bool wide = unicode || std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
        return (wide ? "N'" : "'") + sql::quoted(text) + "'";
    }
    }
    return "NULL";
}

}  // namespace pensora::tds::BatchText
