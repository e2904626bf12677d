#include "sql/ColumnType.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace pensora::sql {

namespace {

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

struct KnownType {
    std::string_view name;
    ColumnType::Kind kind;
    int defaultLength;  // text: characters when no length is given; decimal: precision
};

constexpr KnownType knownTypes[] = {
    {"char", ColumnType::Kind::Text, 1},       {"nchar", ColumnType::Kind::Text, 1},
    {"varchar", ColumnType::Kind::Text, 1},    {"nvarchar", ColumnType::Kind::Text, 1},
    {"text", ColumnType::Kind::Text, -1},      {"ntext", ColumnType::Kind::Text, -1},
    {"tinyint", ColumnType::Kind::Integer, 8},
    {"smallint", ColumnType::Kind::Integer, 16}, {"int", ColumnType::Kind::Integer, 32},
    {"bigint", ColumnType::Kind::Integer, 64}, {"bit", ColumnType::Kind::Bit, 0},
    {"decimal", ColumnType::Kind::Decimal, 18}, {"numeric", ColumnType::Kind::Decimal, 18},
    {"money", ColumnType::Kind::Decimal, 19},  {"smallmoney", ColumnType::Kind::Decimal, 10},
    {"float", ColumnType::Kind::Float, 53},    {"real", ColumnType::Kind::Float, 24},
    {"datetime", ColumnType::Kind::DateTime, 0}, {"smalldatetime", ColumnType::Kind::DateTime, 0},
    {"date", ColumnType::Kind::DateTime, 0},   {"datetime2", ColumnType::Kind::DateTime, 0},
};

const KnownType* findType(std::string_view name)
{
    for (const auto& type : knownTypes)
        if (type.name == name)
            return &type;
    return nullptr;
}

}  // namespace

std::optional<ColumnType> ColumnType::make(std::string_view typeName, std::optional<int> length,
                                           std::optional<int> scale)
{
    std::string name = lowered(typeName);
    if (name == "sysname") {  // SQL Server's alias of nvarchar(128)
        name = "nvarchar";
        length = 128;
    }
    const KnownType* known = findType(name);
    if (!known)
        return std::nullopt;
    ColumnType type;
    type.kind_ = known->kind;
    type.name_ = name;
    switch (known->kind) {
    case Kind::Text:
        type.length_ = length.value_or(known->defaultLength);
        if (type.length_ == 0 || type.length_ < -1)
            return std::nullopt;
        break;
    case Kind::Integer:
        type.length_ = known->defaultLength;  // bits
        break;
    case Kind::Decimal:
        type.length_ = length.value_or(known->defaultLength);
        type.scale_ = scale.value_or(name == "money" || name == "smallmoney" ? 4 : 0);
        if (type.length_ < 1 || type.length_ > 38 || type.scale_ < 0 || type.scale_ > type.length_)
            return std::nullopt;
        break;
    case Kind::Float:
    case Kind::Bit:
    case Kind::DateTime:
        break;
    }
    return type;
}

std::optional<ColumnType> ColumnType::fromDeclaration(std::string_view declaration)
{
    size_t open = declaration.find('(');
    if (open == std::string_view::npos)
        return make(declaration, std::nullopt, std::nullopt);
    std::string_view name = declaration.substr(0, open);
    std::string_view arguments = declaration.substr(open + 1);
    auto readInt = [](std::string_view text) -> std::optional<int> {
        if (text == "max")
            return -1;
        int value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    };
    size_t close = arguments.find(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    arguments = arguments.substr(0, close);
    size_t comma = arguments.find(',');
    auto length = readInt(arguments.substr(0, comma));
    if (!length)
        return std::nullopt;
    std::optional<int> scale;
    if (comma != std::string_view::npos && !(scale = readInt(arguments.substr(comma + 1))))
        return std::nullopt;
    return make(name, length, scale);
}

std::string ColumnType::declaration() const
{
    switch (kind_) {
    case Kind::Text:
        if (name_ == "text" || name_ == "ntext")
            return name_;
        return name_ + "(" + (length_ < 0 ? std::string("max") : std::to_string(length_)) + ")";
    case Kind::Decimal:
        if (name_ == "money" || name_ == "smallmoney")
            return name_;
        return name_ + "(" + std::to_string(length_) + "," + std::to_string(scale_) + ")";
    default:
        return name_;
    }
}

std::string ColumnType::conversion(std::string_view expression) const
{
    std::string e(expression);
    switch (kind_) {
    case Kind::Text:
        return "sb_text(" + e + "," + std::to_string(length_) + "," + (fixedWidth() ? "1" : "0") + ")";
    case Kind::Integer:
        return "sb_int(" + e + "," + std::to_string(length_) + ",'" + name_ + "')";
    case Kind::Decimal:
        return "sb_decimal(" + e + "," + std::to_string(length_) + "," + std::to_string(scale_) + ")";
    case Kind::Float:
        return "sb_float(" + e + ")";
    case Kind::Bit:
        return "sb_bit(" + e + ")";
    case Kind::DateTime:
        return "sb_datetime(" + e + ")";
    }
    return e;
}

bool ColumnType::holdsEveryValueOf(const ColumnType& source) const
{
    if (source.kind_ != kind_)
        return false;
    switch (kind_) {
    case Kind::Text:
        if (fixedWidth())
            return source.fixedWidth() && source.length_ == length_;
        return length_ < 0 || (source.length_ >= 0 && source.length_ <= length_);
    case Kind::Integer:
        // tinyint is the one unsigned type: only tinyint values are sure to fit it.
        return name_ == "tinyint" ? source.name_ == "tinyint" : source.length_ <= length_;
    case Kind::Decimal:
        return source.scale_ == scale_ && source.length_ - source.scale_ <= length_ - scale_;
    case Kind::Float:
    case Kind::Bit:
    case Kind::DateTime:
        return true;
    }
    return false;
}

ValueType ColumnType::valueType() const
{
    switch (kind_) {
    case Kind::Text: return ValueType::Text;
    case Kind::Integer:
    case Kind::Bit: return ValueType::Integer;
    case Kind::Decimal:
    case Kind::Float: return ValueType::Decimal;
    case Kind::DateTime: return ValueType::DateTime;
    }
    return ValueType::Text;
}

}  // namespace pensora::sql
