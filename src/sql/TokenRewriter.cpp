#include "sql/TokenRewriter.h"

#include "sql/HashedMembership.h"
#include "sql/NestingLimit.h"
#include "sql/ServerCatalogue.h"
#include "sql/ServerFunctions.h"
#include "sql/SqlError.h"
#include "sql/SortKeyOrder.h"
#include "sql/SqliteHandle.h"
#include "sql/TokenCursor.h"
#include "sql/UnsupportedStatement.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace pensora::sql {

namespace {

// Words that follow a table name in a FROM clause without being its alias.
constexpr std::string_view clauseWords[] = {
    "where", "inner", "left", "right", "full", "cross", "outer", "join", "on", "group", "order", "having",
    "union", "except", "intersect", "with", "set", "values", "select", "for", "option", "into", "using",
    "natural", "and", "or", "not", "limit", "as"};

const std::string serverCollation = std::string(" COLLATE ") + ServerFunctions::collation;

bool isClauseWord(const SqlToken& token)
{
    return token.isWord() && std::any_of(std::begin(clauseWords), std::end(clauseWords),
                                         [&](std::string_view word) { return token.isKeyword(word); });
}

bool isWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' || c == '@' ||
           c == '"' || c == '\'' || static_cast<unsigned char>(c) >= 0x80;
}

std::string nameText(const SqlToken& token)
{
    return token.kind == SqlToken::Kind::Identifier ? sqliteIdentifier(token.text) : token.text;
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

struct TokenRewriter::Cursor {
    const std::vector<SqlToken>& tokens;
    size_t pos;
    size_t end;
    std::string& out;

    const SqlToken& at(size_t offset = 0) const
    {
        static const SqlToken none;
        return pos + offset < end ? tokens[pos + offset] : none;
    }
    const SqlToken* previous() const { return pos > 0 ? &tokens[pos - 1] : nullptr; }
};

// Marks the operand at a position as taken by a rule while the rule rewrites it, so that the
// rule does not take it up again from inside; the mark of an operand around it comes back
// afterwards, since the rule may still be rewriting that one.
class TokenRewriter::Claim {
public:
    Claim(size_t& slot, size_t position) : slot_(slot), before_(std::exchange(slot, position)) {}
    ~Claim() { slot_ = before_; }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

private:
    size_t& slot_;
    size_t before_;
};

const TokenRewriter::WordRule TokenRewriter::wordRules[] = {
    {"isnull", true, &TokenRewriter::renameIsNull},
    {"convert", true, &TokenRewriter::convert},
    {"cast", true, &TokenRewriter::cast},
    {"collate", false, &TokenRewriter::collate},
    {"top", false, &TokenRewriter::top},
};

void TokenRewriter::append(std::string& out, std::string_view piece, bool spaceBefore)
{
    if (piece.empty())
        return;
    if (!out.empty() && out.back() != ' ' &&
        (spaceBefore || (isWordCharacter(out.back()) && isWordCharacter(piece.front()))))
        out += ' ';
    out.append(piece);
}

void TokenRewriter::rewrite(const std::vector<SqlToken>& tokens, size_t begin, size_t end, std::string& out)
{
    // Every rule that rewrites a part of the statement by itself comes back here, each level of
    // the statement's nesting a few times at most: deeper, a rule keeps taking up its own tokens.
    NestingLimit::Level level(depth_, 4 * NestingLimit::depth);
    Cursor cursor{tokens, begin, end, out};
    while (cursor.pos < cursor.end)
        rewriteToken(cursor);
}

bool TokenRewriter::standsAlone(std::string_view query) { return catalogue_.sqlite().preparesWithNamesResolved(query); }

bool TokenRewriter::convertOperand(Cursor& cursor)
{
    auto found = conversions_.find(cursor.pos);
    if (found == conversions_.end() || converting_ == cursor.pos)
        return false;
    size_t begin = cursor.pos, end = found->second.end;
    std::string operand;
    {
        Claim claim(converting_, begin);
        rewrite(cursor.tokens, begin, end, operand);
    }
    append(cursor.out, found->second.type.conversion(operand), cursor.at().spaceBefore);
    cursor.pos = end;
    return true;
}

// "x [NOT] IN (SELECT ...)" becomes "[NOT] sb_in(x, 'SELECT ...', kind)" when the subquery
// stands on its own: one that names a column of the query around it, or a common table
// expression, does not prepare by itself and stays as it is.
bool TokenRewriter::hashMembership(Cursor& cursor)
{
    auto found = memberships_.find(cursor.pos);
    if (found == memberships_.end() || hashing_ == cursor.pos)
        return false;
    const auto membership = found->second;
    std::string operand;
    {
        Claim claim(hashing_, cursor.pos);
        rewrite(cursor.tokens, cursor.pos, membership.operandEnd, operand);
    }
    auto set = hashedSet(cursor.tokens, membership);
    if (!set) {
        // Not tried again when these tokens are rewritten as they stand: a membership nested in
        // this one would otherwise be tried twice per level, 2^depth times in all.
        memberships_.erase(cursor.pos);
        return false;
    }
    std::string call = std::string(membership.negated ? "NOT " : "") + HashedMembership::function + "(" + operand +
                       ", " + sqliteLiteral(set->query) + ", '" + set->kind + "')";
    append(cursor.out, call, cursor.at().spaceBefore);
    cursor.pos = membership.close + 1;
    return true;
}

std::optional<std::string> TokenRewriter::hashedSetArguments(const std::vector<SqlToken>& tokens, size_t operand)
{
    auto found = memberships_.find(operand);
    if (found == memberships_.end())
        return std::nullopt;
    auto set = hashedSet(tokens, found->second);
    if (!set)
        return std::nullopt;
    return sqliteLiteral(set->query) + ", '" + set->kind + "'";
}

// The query of the hash set that answers a membership and its kind; nothing when the subquery
// cannot run by itself.
std::optional<TokenRewriter::HashedSet> TokenRewriter::hashedSet(const std::vector<SqlToken>& tokens,
                                                               const TextIntComparisons::Membership& membership)
{
    std::string query;
    rewrite(tokens, membership.open + 1, membership.close, query);
    if (!catalogue_.sqlite().preparesWithNamesResolved(query))
        return std::nullopt;
    if (!membership.numeric)
        if (auto values = repeatedValues(tokens, membership.open + 1, membership.close))
            return HashedSet{*values, HashedMembership::repeatedKind};
    return HashedSet{query, membership.numeric ? "int" : "text"};
}

namespace {

// Where the GROUP BY of a branch [begin, end) of the shape "SELECT c FROM ... GROUP BY c HAVING
// COUNT(c) > 1" starts; nothing for any other branch.
std::optional<size_t> repeatsGroup(const std::vector<SqlToken>& tokens, size_t begin, size_t end)
{
    size_t group = TokenCursor(tokens, begin, end).findTopLevel({"group"});
    if (begin + 3 > end || group + 10 != end || !tokens[begin].isKeyword("select") || !tokens[begin + 1].isWord() ||
        !tokens[begin + 2].isKeyword("from"))
        return std::nullopt;
    const std::string& column = tokens[begin + 1].text;
    const std::string_view words[] = {"group", "by", column, "having", "count", "(", column, ")", ">", "1"};
    for (size_t i = 0; i < std::size(words); ++i) {
        const SqlToken& token = tokens[group + i];
        bool same = token.kind == SqlToken::Kind::Symbol   ? token.isSymbol(words[i])
                    : token.kind == SqlToken::Kind::Number ? token.text == words[i]
                                                           : token.isKeyword(words[i]);
        if (!same)
            return std::nullopt;
    }
    return group;
}

}  // namespace

// A subquery whose every branch (of a UNION ALL) is "SELECT c FROM ... GROUP BY c HAVING
// COUNT(c) > 1", c a column under the collation: the branches' rows with their branch's number,
// "SELECT c, n FROM ...", from which the hash set keeps the values found twice in one branch.
// SQLite groups them through its sorter, a sort of every office's rows: the duplicate checks
// grouped 700,000 pension IDs and account numbers at 600,000 accounts.
std::optional<std::string> TokenRewriter::repeatedValues(const std::vector<SqlToken>& tokens, size_t begin, size_t end)
{
    std::string values;
    int branch = 0;
    for (size_t at = begin; at < end;) {
        size_t next = TokenCursor(tokens, at, end).findTopLevel({"union"});
        if (next != end && !(next + 1 < end && tokens[next + 1].isKeyword("all")))
            return std::nullopt;
        auto group = repeatsGroup(tokens, at, next);
        if (!group)
            return std::nullopt;
        std::string query;
        rewrite(tokens, at, at + 2, query);
        query += ", " + std::to_string(++branch);
        rewrite(tokens, at + 2, *group, query);
        if (!SortKeyOrder::readsCollatedColumn(catalogue_.sqlite(), query, 0))
            return std::nullopt;
        values += (values.empty() ? "" : " UNION ALL ") + query;
        at = next == end ? end : next + 2;
    }
    return values.empty() ? std::nullopt : std::optional<std::string>(values);
}

void TokenRewriter::rewriteToken(Cursor& cursor)
{
    if (hashMembership(cursor) || convertOperand(cursor))
        return;
    const SqlToken& token = cursor.at();
    switch (token.kind) {
    case SqlToken::Kind::String:
        append(cursor.out, literal(cursor), token.spaceBefore);
        ++cursor.pos;
        return;
    case SqlToken::Kind::Number:
        append(cursor.out, token.text, token.spaceBefore);
        ++cursor.pos;
        return;
    case SqlToken::Kind::Symbol:
        append(cursor.out, symbolText(cursor), token.spaceBefore);
        ++cursor.pos;
        return;
    case SqlToken::Kind::Word:
        for (const auto& rule : wordRules) {
            if (token.isKeyword(rule.word) && (!rule.beforeParenthesis || cursor.at(1).isSymbol("("))) {
                (this->*rule.apply)(cursor);
                return;
            }
        }
        [[fallthrough]];
    case SqlToken::Kind::Identifier:
        name(cursor);
        return;
    }
}

std::string TokenRewriter::literal(const Cursor& cursor) const
{
    // A literal compares under the server's collation like a column does, also against another
    // literal and as a column of a derived table; a string written as an alias stays a name.
    const SqlToken* before = cursor.previous();
    std::string text = sqliteLiteral(cursor.at().text);
    if (before && before->isKeyword("as"))
        return text;
    return text + serverCollation;
}

std::string TokenRewriter::symbolText(const Cursor& cursor) const
{
    const SqlToken& token = cursor.at();
    if (token.text == "!<")
        return ">=";
    if (token.text == "!>")
        return "<=";
    if (token.text == "+") {
        // '+' next to a string literal joins texts, as SQL Server's '+' does for character data;
        // beside a number literal it stays an addition (the text then converts to a number).
        const SqlToken* before = cursor.previous();
        const SqlToken& after = cursor.at(1);
        bool textBefore = before && before->kind == SqlToken::Kind::String;
        bool textAfter = after.kind == SqlToken::Kind::String;
        bool numberBefore = before && before->kind == SqlToken::Kind::Number;
        bool numberAfter = after.kind == SqlToken::Kind::Number;
        if ((textBefore && !numberAfter) || (textAfter && !numberBefore))
            return "||";
    }
    return token.text;
}

void TokenRewriter::renameIsNull(Cursor& cursor)
{
    // ISNULL is an operator keyword to SQLite; its two-argument function is IFNULL.
    append(cursor.out, "ifnull", cursor.at().spaceBefore);
    ++cursor.pos;
}

void TokenRewriter::convert(Cursor& cursor)
{
    bool space = cursor.at().spaceBefore;
    size_t open = cursor.pos + 1;
    size_t pos = open + 1;
    std::string type;
    int depth = 0;
    for (; pos < cursor.end; ++pos) {
        const SqlToken& token = cursor.tokens[pos];
        if (depth == 0 && token.isSymbol(","))
            break;
        if (token.isSymbol("("))
            ++depth;
        if (token.isSymbol(")"))
            --depth;
        type += token.text;
    }
    if (pos >= cursor.end || type.empty())
        throw UnsupportedStatement("CONVERT needs a type and a value");
    append(cursor.out, "sb_convert(" + sqliteLiteral(lowered(type)) + serverCollation + ",", space);
    cursor.pos = pos + 1;
}

void TokenRewriter::cast(Cursor& cursor)
{
    bool space = cursor.at().spaceBefore;
    size_t open = cursor.pos + 1;
    int depth = 0;
    size_t as = cursor.end, close = cursor.end;
    for (size_t pos = open; pos < cursor.end; ++pos) {
        const SqlToken& token = cursor.tokens[pos];
        if (token.isSymbol("("))
            ++depth;
        else if (token.isSymbol(")") && --depth == 0) {
            close = pos;
            break;
        } else if (depth == 1 && token.isKeyword("as"))
            as = pos;
    }
    if (as >= close || close >= cursor.end)
        throw UnsupportedStatement("CAST needs a value and a type");
    std::string type;
    for (size_t pos = as + 1; pos < close; ++pos)
        type += cursor.tokens[pos].text;
    append(cursor.out, "sb_convert(" + sqliteLiteral(lowered(type)) + serverCollation + ",", space);
    rewrite(cursor.tokens, open + 1, as, cursor.out);
    cursor.out += ")";
    cursor.pos = close + 1;
}

void TokenRewriter::collate(Cursor& cursor)
{
    // Every collation a statement names is the server's one: case-insensitive, blanks ignored.
    append(cursor.out, serverCollation.substr(1), cursor.at().spaceBefore);
    cursor.pos += cursor.at(1).isName() ? 2 : 1;
}

void TokenRewriter::top(Cursor&)
{
    throw UnsupportedStatement("TOP is taken only at the start of a query");
}

std::optional<ObjectName> TokenRewriter::readObjectName(const std::vector<SqlToken>& tokens, size_t& position,
                                                        size_t end)
{
    std::vector<std::string> parts;
    std::string written;
    size_t pos = position;
    if (pos >= end || !tokens[pos].isName())
        return std::nullopt;
    while (true) {
        if (pos < end && tokens[pos].isName()) {
            parts.push_back(tokens[pos].text);
            written += tokens[pos].text;
            ++pos;
        } else {
            parts.emplace_back();
        }
        if (pos + 1 < end && tokens[pos].isSymbol(".") && (tokens[pos + 1].isName() || tokens[pos + 1].isSymbol("."))) {
            written += ".";
            ++pos;
            continue;
        }
        break;
    }
    if (parts.size() > 3)
        return std::nullopt;
    position = pos;
    ObjectName name;
    name.written = written;
    name.name = parts.back();
    name.schema = parts.size() >= 2 && !parts[parts.size() - 2].empty() ? parts[parts.size() - 2] : "dbo";
    name.database = parts.size() == 3 ? parts[0] : "master";
    return name;
}

std::string TokenRewriter::resolveExisting(const ObjectName& name)
{
    std::string sqliteName = name.sqliteName();
    if (!catalogue_.objectExists(sqliteName))
        throw SqlError("Invalid object name '" + name.written + "'.");
    return sqliteName;
}

void TokenRewriter::name(Cursor& cursor)
{
    // Count the parts of a dotted name starting here.
    size_t parts = 1;
    size_t pos = cursor.pos + 1;
    while (pos + 1 < cursor.end && cursor.tokens[pos].isSymbol(".") &&
           (cursor.tokens[pos + 1].isName() || cursor.tokens[pos + 1].isSymbol("."))) {
        pos += cursor.tokens[pos + 1].isName() ? 2 : 1;
        ++parts;
    }
    const SqlToken* before = cursor.previous();
    bool afterFrom = before && (before->isKeyword("from") || before->isKeyword("join"));
    bool isCall = parts == 1 && cursor.at(1).isSymbol("(");

    if (parts == 3 || (afterFrom && !isCall && parts <= 2)) {
        size_t namePos = cursor.pos;
        auto object = readObjectName(cursor.tokens, namePos, cursor.end);
        if (object) {
            bool space = cursor.at().spaceBefore;
            cursor.pos = namePos;
            // A one-part name after FROM may also be a common table expression: SQLite judges it.
            if (parts == 1 && !catalogue_.objectExists(object->sqliteName())) {
                append(cursor.out, nameText(cursor.tokens[namePos - 1]), space);
                return;
            }
            if (space)
                append(cursor.out, " ", false);
            tableReference(cursor, *object);
            return;
        }
    }
    if (parts == 4) {
        // database.schema.table.column: the table carries its own name as alias.
        size_t namePos = cursor.pos;
        auto object = readObjectName(cursor.tokens, namePos, namePos + 5);
        if (object && namePos + 1 < cursor.end) {
            append(cursor.out, sqliteIdentifier(object->name) + "." + nameText(cursor.tokens[namePos + 1]),
                   cursor.at().spaceBefore);
            cursor.pos = namePos + 2;
            return;
        }
    }
    // A column, an alias, a function or a keyword: copied, with brackets turned into quotes.
    bool space = cursor.at().spaceBefore;
    std::string text = nameText(cursor.at());
    ++cursor.pos;
    while (cursor.pos + 1 < cursor.end && cursor.at().isSymbol(".") && cursor.at(1).isName()) {
        text += "." + nameText(cursor.at(1));
        cursor.pos += 2;
    }
    append(cursor.out, text, space);
}

void TokenRewriter::tableReference(Cursor& cursor, const ObjectName& object)
{
    append(cursor.out, sqliteIdentifier(resolveExisting(object)), false);
    skipTableHints(cursor);
    const SqlToken& next = cursor.at();
    bool hasAlias = next.kind == SqlToken::Kind::Identifier || next.isKeyword("as") ||
                    (next.isWord() && !isClauseWord(next));
    if (!hasAlias)
        append(cursor.out, "AS " + sqliteIdentifier(object.name), true);
}

void TokenRewriter::skipTableHints(Cursor& cursor)
{
    // WITH (NOLOCK) and the like: SQLite has one writer and needs no locking hints.
    if (cursor.at().isKeyword("with") && cursor.at(1).isSymbol("(") && cursor.at(2).isWord() &&
        (cursor.at(2).isKeyword("nolock") || cursor.at(2).isKeyword("readuncommitted") ||
         cursor.at(2).isKeyword("rowlock") || cursor.at(2).isKeyword("tablock") || cursor.at(2).isKeyword("index"))) {
        int depth = 0;
        for (size_t pos = cursor.pos + 1; pos < cursor.end; ++pos) {
            if (cursor.tokens[pos].isSymbol("("))
                ++depth;
            else if (cursor.tokens[pos].isSymbol(")") && --depth == 0) {
                cursor.pos = pos + 1;
                return;
            }
        }
    }
}

}  // namespace pensora::sql
