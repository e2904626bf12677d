#include "tds/TypeInfo.h"

namespace pensora::tds {

namespace {

constexpr int longestChar = 8000;   // bytes of char and varchar
constexpr int longestNChar = 4000;  // characters of nchar and nvarchar

TypeInfo make(TypeInfo::Kind kind, int length = 0, int precision = 0, int scale = 0)
{
    TypeInfo type;
    type.kind = kind;
    type.length = length;
    type.precision = precision;
    type.scale = scale;
    return type;
}

TypeInfo textType(const sql::ColumnType& declared)
{
    using Kind = TypeInfo::Kind;
    const std::string& name = declared.name();
    int length = declared.length();
    bool national = name[0] == 'n';
    if (name == "text" || name == "ntext")
        return make(national ? Kind::NText : Kind::Text, -1);
    int longest = national ? longestNChar : longestChar;
    if (length < 0 || length > longest)
        return make(national ? Kind::NVarChar : Kind::VarChar, -1);
    if (declared.fixedWidth())
        return make(national ? Kind::NChar : Kind::Char, length);
    return make(national ? Kind::NVarChar : Kind::VarChar, length);
}

}  // namespace

TypeInfo TypeInfo::forColumn(const sql::ColumnType& declared)
{
    const std::string& name = declared.name();
    switch (declared.kind()) {
    case sql::ColumnType::Kind::Text: return textType(declared);
    case sql::ColumnType::Kind::Integer:
        if (name == "tinyint")
            return make(Kind::TinyInt);
        if (name == "smallint")
            return make(Kind::SmallInt);
        if (name == "bigint")
            return make(Kind::BigInt);
        return make(Kind::Int);
    case sql::ColumnType::Kind::Bit: return make(Kind::Bit);
    case sql::ColumnType::Kind::Float: return make(name == "real" ? Kind::Real : Kind::Float);
    case sql::ColumnType::Kind::Decimal:
        if (name == "money")
            return make(Kind::Money, 0, 19, 4);
        if (name == "smallmoney")
            return make(Kind::SmallMoney, 0, 10, 4);
        return make(name == "numeric" ? Kind::Numeric : Kind::Decimal, 0, declared.length(), declared.scale());
    case sql::ColumnType::Kind::DateTime:
        if (name == "smalldatetime")
            return make(Kind::SmallDateTime);
        if (name == "date")
            return make(Kind::Date);
        if (name == "datetime2")
            return make(Kind::DateTime2, 0, 0, 7);
        return make(Kind::DateTime);
    }
    return make(Kind::NVarChar, -1);
}

TypeInfo TypeInfo::forValues(sql::ValueType type)
{
    switch (type) {
    case sql::ValueType::Integer: return make(Kind::BigInt);
    case sql::ValueType::Decimal: return make(Kind::Float);
    case sql::ValueType::DateTime: return make(Kind::DateTime);
    case sql::ValueType::Text: return make(Kind::NVarChar, -1);
    case sql::ValueType::Null: break;
    }
    return make(Kind::Int);
}

std::string TypeInfo::name() const
{
    auto sized = [this](const char* base) {
        return std::string(base) + "(" + (length < 0 ? std::string("max") : std::to_string(length)) + ")";
    };
    auto scaled = [this](const char* base) { return std::string(base) + "(" + std::to_string(scale) + ")"; };
    auto exact = [this](const char* base) {
        return std::string(base) + "(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
    };
    switch (kind) {
    case Kind::TinyInt: return "tinyint";
    case Kind::SmallInt: return "smallint";
    case Kind::Int: return "int";
    case Kind::BigInt: return "bigint";
    case Kind::Bit: return "bit";
    case Kind::Real: return "real";
    case Kind::Float: return "float";
    case Kind::Decimal: return exact("decimal");
    case Kind::Numeric: return exact("numeric");
    case Kind::Money: return "money";
    case Kind::SmallMoney: return "smallmoney";
    case Kind::Char: return sized("char");
    case Kind::VarChar: return sized("varchar");
    case Kind::NChar: return sized("nchar");
    case Kind::NVarChar: return sized("nvarchar");
    case Kind::Text: return "text";
    case Kind::NText: return "ntext";
    case Kind::DateTime: return "datetime";
    case Kind::SmallDateTime: return "smalldatetime";
    case Kind::Date: return "date";
    case Kind::Time: return scaled("time");
    case Kind::DateTime2: return scaled("datetime2");
    case Kind::DateTimeOffset: return scaled("datetimeoffset");
    case Kind::Binary: return sized("binary");
    case Kind::VarBinary: return sized("varbinary");
    case Kind::Image: return "image";
    case Kind::UniqueIdentifier: return "uniqueidentifier";
    case Kind::Unsupported: break;
    }
    return "sql_variant";
}

}  // namespace pensora::tds
