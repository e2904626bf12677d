#include "sql/InsertShapes.h"

#include "sql/SqlError.h"
#include "sql/TokenCursor.h"

#include <cstdlib>

namespace pensora::sql {

namespace {

constexpr size_t shapeLimit = 256;

}  // namespace

std::optional<ValueConversion::Input> literalInput(const std::vector<SqlToken>& tokens, size_t begin, size_t end)
{
    bool negative = end == begin + 2 && tokens[begin].isSymbol("-") && tokens[begin + 1].kind == SqlToken::Kind::Number;
    if (end != begin + 1 && !negative)
        return std::nullopt;
    const SqlToken& token = tokens[end - 1];
    ValueConversion::Input input;
    std::string number = (negative ? "-" : "") + token.text;
    if (token.kind == SqlToken::Kind::String) {
        input.kind = ValueConversion::Kind::Text;
        input.text = token.text;
    } else if (token.kind == SqlToken::Kind::Number && number.find_first_of(".eE") == std::string::npos &&
               number.size() < 18) {
        input.kind = ValueConversion::Kind::Integer;
        input.integer = std::stoll(number);
    } else if (token.kind == SqlToken::Kind::Number) {
        input.kind = ValueConversion::Kind::Real;
        input.real = std::strtod(number.c_str(), nullptr);
    } else if (!token.isKeyword("null")) {
        return std::nullopt;
    }
    return input;
}

Value boundLiteral(const ColumnType& type, const ValueConversion::Input& input)
{
    auto result = ValueConversion::into(type, input);
    if (!result.ok())
        throw SqlError(result.error);
    switch (result.kind) {
    case ValueConversion::Kind::Null: return Value();
    case ValueConversion::Kind::Integer: return Value(static_cast<std::int64_t>(result.integer));
    case ValueConversion::Kind::Real: return Value(result.real);
    case ValueConversion::Kind::Text: break;
    }
    return Value(std::string(result.textValue()));
}

// INSERT ... VALUES ( literal, ... ) and nothing after it.
std::optional<InsertShapes::Literals> InsertShapes::literals(const std::vector<SqlToken>& tokens, size_t begin,
                                                             size_t end)
{
    if (end - begin < 4 || !tokens[begin].isKeyword("insert") || !tokens[end - 1].isSymbol(")"))
        return std::nullopt;
    TokenCursor cursor(tokens, begin, end);
    size_t values = cursor.findTopLevel({"values"});
    if (values + 1 >= end || !tokens[values + 1].isSymbol("(") || cursor.matchingParenthesis(values + 1) != end - 1)
        return std::nullopt;
    Literals found;
    for (size_t i = begin; i <= values; ++i)
        found.shape.append(1, static_cast<char>('0' + static_cast<int>(tokens[i].kind))).append(tokens[i].text) += '\x1f';
    for (size_t at = values + 2; at < end;) {
        size_t next = at + (tokens[at].isSymbol("-") ? 2 : 1);
        if (next >= end || !(tokens[next].isSymbol(",") || next == end - 1) || !literalInput(tokens, at, next))
            return std::nullopt;
        found.ranges.emplace_back(at, next);
        at = next + 1;
    }
    found.shape += std::to_string(found.ranges.size());
    return found;
}

std::shared_ptr<const StatementPlan> InsertShapes::find(const std::vector<SqlToken>& tokens, size_t begin,
                                                        size_t end) const
{
    auto found = literals(tokens, begin, end);
    if (!found)
        return nullptr;
    auto shape = shapes_.find(found->shape);
    if (shape == shapes_.end())
        return nullptr;
    const StatementPlan& first = *shape->second;
    auto plan = std::make_shared<StatementPlan>();
    plan->kind = first.kind;
    plan->sqlite = first.sqlite;
    plan->countsRows = first.countsRows;
    for (size_t i = 0; i < found->ranges.size(); ++i)
        plan->bindings.push_back(boundLiteral(
            first.bindingTypes[i], *literalInput(tokens, found->ranges[i].first, found->ranges[i].second)));
    return plan;
}

void InsertShapes::remember(const std::vector<SqlToken>& tokens, size_t begin, size_t end,
                            const std::shared_ptr<const StatementPlan>& plan)
{
    auto found = literals(tokens, begin, end);
    if (!found || plan->bindingTypes.size() != found->ranges.size())
        return;
    if (shapes_.size() >= shapeLimit)
        shapes_.clear();
    shapes_.emplace(found->shape, plan);
}

}  // namespace pensora::sql
