#include "sql/TextIntComparisons.h"

#include "sql/TableInfo.h"
#include "sql/TokenCursor.h"
#include "sql/TokenRewriter.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace pensora::sql {

namespace {

using Conversion = TextIntComparisons::Conversion;

constexpr std::string_view comparisons[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
constexpr std::string_view arithmetic[] = {"+", "-", "*", "/", "%", "||", "."};

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool isComparison(const SqlToken& token)
{
    return std::any_of(std::begin(comparisons), std::end(comparisons), [&](std::string_view s) { return token.isSymbol(s); });
}

bool joinsExpression(const SqlToken& token)
{
    return isComparison(token) ||
           std::any_of(std::begin(arithmetic), std::end(arithmetic), [&](std::string_view s) { return token.isSymbol(s); });
}

// Words after which an operand of IN stands alone, whatever follows the IN.
constexpr std::string_view operandStarts[] = {"where", "and", "or", "on", "having", "when", "not", "("};

bool startsOperand(const SqlToken& token)
{
    return std::any_of(std::begin(operandStarts), std::end(operandStarts),
                       [&](std::string_view s) { return token.isKeyword(s) || token.isSymbol(s); });
}

// Tokens before which an IN with its subquery ends an operand: "x NOT IN (...) = 0" compares
// the IN's answer, which "NOT sb_in(...) = 0" would not.
constexpr std::string_view operandEnds[] = {")", ",", ";", "and", "or", "then", "else", "end", "when", "order",
                                            "group", "having", "union", "except", "intersect"};

bool endsOperand(const SqlToken& token)
{
    return std::any_of(std::begin(operandEnds), std::end(operandEnds),
                       [&](std::string_view s) { return token.isKeyword(s) || token.isSymbol(s); });
}

// What an operand is: a text or an integer of a known type, or unknown.
struct Operand {
    size_t begin = 0, end = 0;
    std::optional<ColumnType> type;
};

class Finder {
public:
    Finder(const std::vector<SqlToken>& tokens, size_t begin, size_t end, const TextIntComparisons::TableLookup& table,
           const TextIntComparisons::RowLookup& rows)
        : tokens_(tokens), begin_(begin), end_(end), table_(table), rows_(rows)
    {
        collectColumnTypes(table);
        // "a BETWEEN b AND x IN (...)": the AND is BETWEEN's, not one x stands alone after.
        for (size_t i = begin_; i < end_ && !holdsBetween_; ++i)
            holdsBetween_ = tokens_[i].isKeyword("between");
    }

    TextIntComparisons::Found run()
    {
        for (size_t i = begin_; i < end_; ++i) {
            if (isComparison(tokens_[i])) {
                compare(operandEndingAt(i), operandStartingAt(i + 1));
            } else if (tokens_[i].isKeyword("in") && i + 1 < end_ && tokens_[i + 1].isSymbol("(")) {
                bool negated = i > begin_ && tokens_[i - 1].isKeyword("not");
                compareIn(operandEndingAt(negated ? i - 1 : i), i + 1, negated);
            }
        }
        return std::move(found_);
    }

private:
    void collectColumnTypes(const TextIntComparisons::TableLookup& table)
    {
        for (size_t i = begin_; i < end_; ++i) {
            size_t position = i;
            auto name = TokenRewriter::readObjectName(tokens_, position, end_);
            if (!name || position - i < 5)  // database.schema.table: five tokens at least
                continue;
            if (const TableInfo* info = table(*name))
                for (const auto& column : info->columns)
                    types_[lowered(column.name)].push_back(column.type);
            i = position - 1;
        }
    }

    std::optional<ColumnType> columnType(std::string_view name) const
    {
        auto found = types_.find(lowered(name));
        if (found == types_.end())
            return std::nullopt;
        const auto& seen = found->second;
        auto kind = seen.front().kind();
        if (kind != ColumnType::Kind::Integer && kind != ColumnType::Kind::Text)
            return std::nullopt;
        for (const auto& type : seen)
            if (type.kind() != kind || (kind == ColumnType::Kind::Integer && type.length() != seen.front().length()))
                return std::nullopt;
        return seen.front();
    }

    // A literal or a (qualified) column name filling [begin, end) by itself.
    Operand typed(size_t begin, size_t end) const
    {
        Operand operand{begin, end, std::nullopt};
        if (end == begin + 1 && tokens_[begin].kind == SqlToken::Kind::String) {
            operand.type = ColumnType::make("varchar", 8000, std::nullopt);
        } else if (end == begin + 1 && tokens_[begin].kind == SqlToken::Kind::Number) {
            if (tokens_[begin].text.find_first_of(".eE") == std::string::npos)
                operand.type = ColumnType::make("int", std::nullopt, std::nullopt);
        } else if (end > begin && (end - begin) % 2 == 1) {
            for (size_t i = begin; i < end; ++i)
                if ((i - begin) % 2 == 0 ? !tokens_[i].isName() : !tokens_[i].isSymbol("."))
                    return operand;
            if (!tokens_[end - 1].isKeyword("null"))
                operand.type = columnType(tokens_[end - 1].text);
        }
        return operand;
    }

    bool isLiteral(size_t i) const
    {
        return tokens_[i].kind == SqlToken::Kind::String || tokens_[i].kind == SqlToken::Kind::Number;
    }

    // The literal or the (qualified) name that ends just before the operator, unless it is part
    // of a larger expression.
    Operand operandEndingAt(size_t op) const
    {
        size_t begin = op;
        if (begin > begin_ && isLiteral(begin - 1)) {
            --begin;
        } else if (begin > begin_ && tokens_[begin - 1].isName()) {
            --begin;
            while (begin >= begin_ + 2 && tokens_[begin - 1].isSymbol(".") && tokens_[begin - 2].isName())
                begin -= 2;
        }
        if (begin == op || (begin > begin_ && joinsExpression(tokens_[begin - 1])))
            return {};
        return typed(begin, op);
    }

    Operand operandStartingAt(size_t first) const
    {
        size_t end = first;
        if (end < end_ && isLiteral(end)) {
            ++end;
        } else if (end < end_ && tokens_[end].isName()) {
            ++end;
            while (end + 1 < end_ && tokens_[end].isSymbol(".") && tokens_[end + 1].isName())
                end += 2;
        }
        if (end == first || (end < end_ && (joinsExpression(tokens_[end]) || tokens_[end].isSymbol("("))))
            return {};
        return typed(first, end);
    }

    void compare(const Operand& left, const Operand& right)
    {
        if (!left.type || !right.type)
            return;
        if (left.type->kind() == ColumnType::Kind::Text && right.type->kind() == ColumnType::Kind::Integer)
            found_.conversions[left.begin] = {left.end, *right.type};
        else if (left.type->kind() == ColumnType::Kind::Integer && right.type->kind() == ColumnType::Kind::Text)
            found_.conversions[right.begin] = {right.end, *left.type};
    }

    // "x IN (a, b)" compares x with each; "x IN (SELECT c ...)" with c.
    void compareIn(const Operand& left, size_t open, bool negated)
    {
        int depth = 0;
        size_t close = open;
        for (; close < end_; ++close) {
            if (tokens_[close].isSymbol("("))
                ++depth;
            else if (tokens_[close].isSymbol(")") && --depth == 0)
                break;
        }
        if (close >= end_)
            return;
        if (tokens_[open + 1].isKeyword("select")) {
            size_t itemEnd = open + 2;
            while (itemEnd < close && !tokens_[itemEnd].isKeyword("from"))
                ++itemEnd;
            compare(left, typed(open + 2, itemEnd));
            considerMembership(left, open, close, negated);
            return;
        }
        size_t itemBegin = open + 1;
        for (size_t i = open + 1; i <= close; ++i) {
            if (i == close || tokens_[i].isSymbol(",")) {
                compare(left, typed(itemBegin, i));
                itemBegin = i + 1;
            }
        }
    }

    void considerMembership(const Operand& left, size_t open, size_t close, bool negated)
    {
        if (!left.type || holdsBetween_ || left.begin == begin_ || !startsOperand(tokens_[left.begin - 1]) ||
            (close + 1 < end_ && !endsOperand(tokens_[close + 1])))
            return;
        auto kind = subqueryKind(open, close);
        if (!kind || (!negated && searchable(left, open, close)))
            return;
        bool numeric = left.type->kind() == ColumnType::Kind::Integer || *kind == ColumnType::Kind::Integer;
        found_.memberships[left.begin] = {left.end, open, close, negated, numeric};
    }

    // The kind of value every SELECT of the subquery in (open, close) gives, when it is one.
    std::optional<ColumnType::Kind> subqueryKind(size_t open, size_t close) const
    {
        std::optional<ColumnType::Kind> kind;
        for (size_t select = open + 1; select < close;) {
            if (!tokens_[select].isKeyword("select"))
                return std::nullopt;
            TokenCursor rest(tokens_, select + 1, close);
            size_t itemEnd =
                rest.findTopLevel({"from", "where", "group", "having", "order", "union", "except", "intersect"});
            auto item = typed(select + 1, itemEnd);
            if (!item.type || (kind && item.type->kind() != *kind))
                return std::nullopt;
            kind = item.type->kind();
            rest.seek(itemEnd);
            select = rest.findTopLevel({"union", "except", "intersect"}) + 1;
            if (select < close && tokens_[select].isKeyword("all"))
                ++select;
        }
        return kind;
    }

    // Whether SQLite would search an index with the operand of an IN to better effect than a
    // hash set answers it: a column that leads an index of the one table its query reads, unless
    // the subquery in (open, close) outgrows that table; or one it cannot tell.
    bool searchable(const Operand& operand, size_t open, size_t close) const
    {
        if (operand.end == operand.begin + 1 && isLiteral(operand.begin))
            return false;
        size_t from = queryFrom(operand.begin);
        if (from == end_)
            return true;
        size_t at = from + 1;
        if (tokens_[at].isSymbol("("))
            return !materialisedUnion(from, at);
        auto name = tableAndAlias(at, end_);
        if (!name)
            return true;
        const TableInfo* table = table_(*name);
        const std::string& column = tokens_[operand.end - 1].text;
        if (at >= end_ || !tokens_[at].isKeyword("where") || !table || !table->columnIndex(column))
            return true;
        bool indexed = std::any_of(table->indexes.begin(), table->indexes.end(), [&](const IndexInfo& index) {
            return !index.columns.empty() && lowered(index.columns.front()) == lowered(column);
        });
        return indexed && !outgrows(open, close, *name);
    }

    // Whether the subquery in (open, close) reads one table holding more rows than `searched`.
    // SQLite takes the list of an IN for a few values and searches the index once for each of
    // them: with a list of tens of thousands against an office's table, the names-cut report
    // made a million searches. Both ways read the subquery's table once; the hash set adds one
    // pass over the searched table, which costs no more than that when it is the smaller.
    bool outgrows(size_t open, size_t close, const ObjectName& searched) const
    {
        TokenCursor subquery(tokens_, open + 1, close);
        size_t at = subquery.findTopLevel({"from"}) + 1;
        if (at >= close || subquery.findTopLevel({"union", "except", "intersect"}) != close)
            return false;
        auto listed = tableAndAlias(at, close);
        if (!listed)
            return false;
        if (at < close && !tokens_[at].isKeyword("where"))
            return false;  // a join: its rows cannot be told from one table's
        auto listedRows = rows_(*listed), searchedRows = rows_(searched);
        return listedRows && searchedRows && *listedRows > *searchedRows;
    }

    // The table named at `at`, which moves past the name and its alias; nothing when no name is there.
    std::optional<ObjectName> tableAndAlias(size_t& at, size_t end) const
    {
        auto name = TokenRewriter::readObjectName(tokens_, at, end);
        if (!name)
            return std::nullopt;
        if (at < end && tokens_[at].isKeyword("as"))
            ++at;
        if (at < end && tokens_[at].isName() && !tokens_[at].isKeyword("where"))
            ++at;
        return name;
    }

    // The FROM of the query whose condition holds token `at`; end_ when there is none.
    size_t queryFrom(size_t at) const
    {
        int depth = 0;
        for (size_t k = at; k-- > begin_;) {
            if (tokens_[k].isSymbol(")"))
                ++depth;
            else if (tokens_[k].isSymbol("(") && depth-- == 0)
                return end_;
            else if (depth == 0 && tokens_[k].isKeyword("from"))
                return k;
        }
        return end_;
    }

    // "SELECT ... FROM (... UNION ...) a WHERE": the statement's own query over a union, which
    // the server materialises (no index of the union's tables is searched through it).
    bool materialisedUnion(size_t from, size_t open) const
    {
        if (!tokens_[begin_].isKeyword("select") || begin_ + 2 >= end_ || tokens_[begin_ + 1].isKeyword("top") ||
            tokens_[begin_ + 2].isKeyword("top") || TokenCursor(tokens_, begin_, end_).findTopLevel({"from"}) != from)
            return false;
        size_t close = TokenCursor(tokens_, open, end_).matchingParenthesis(open);
        return close != end_ && TokenCursor(tokens_, open + 1, close).findTopLevel({"union"}) != close;
    }

    const std::vector<SqlToken>& tokens_;
    size_t begin_, end_;
    const TextIntComparisons::TableLookup& table_;
    const TextIntComparisons::RowLookup& rows_;
    bool holdsBetween_ = false;
    std::map<std::string, std::vector<ColumnType>> types_;
    TextIntComparisons::Found found_;
};

}  // namespace

TextIntComparisons::Found TextIntComparisons::find(const std::vector<SqlToken>& tokens, size_t begin, size_t end,
                                                   const TableLookup& table, const RowLookup& rows)
{
    return Finder(tokens, begin, end, table, rows).run();
}

}  // namespace pensora::sql
