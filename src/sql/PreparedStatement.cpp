#include "sql/PreparedStatement.h"

#include "sql/Connection.h"
#include "sql/SqlText.h"

namespace pensora::sql {

namespace {

std::string literal(const Value& value)
{
    switch (value.type()) {
    case ValueType::Null: return "NULL";
    case ValueType::Integer:
    case ValueType::Decimal: return value.toText();
    case ValueType::Text:
    case ValueType::DateTime: break;
    }
    return "'" + quoted(value.toText()) + "'";
}

}  // namespace

std::string withLiterals(std::string_view statement, const std::vector<Value>& values)
{
    std::string out;
    size_t next = 0;
    bool inQuotes = false;
    for (char c : statement) {
        if (c == '\'')
            inQuotes = !inQuotes;
        if (c == '?' && !inQuotes && next < values.size())
            out += literal(values[next++]);
        else
            out += c;
    }
    return out;
}

long long LiteralPreparedStatement::execute(const std::vector<Value>& values)
{
    return connection_.execute(withLiterals(statement_, values));
}

}  // namespace pensora::sql
