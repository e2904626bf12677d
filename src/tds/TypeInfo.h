#pragma once

#include "sql/ColumnType.h"
#include "sql/Value.h"
#include "tds/TdsVersion.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pensora::tds {

// A SQL Server data type as TDS describes it (TYPE_INFO): the type of a result column, of an
// RPC parameter or of a return value.
struct TypeInfo {
    enum class Kind {
        TinyInt, SmallInt, Int, BigInt, Bit, Real, Float, Decimal, Numeric, Money, SmallMoney,
        Char, VarChar, NChar, NVarChar, Text, NText,
        DateTime, SmallDateTime, Date, Time, DateTime2, DateTimeOffset,
        Binary, VarBinary, Image, UniqueIdentifier,
        Unsupported,  // xml, sql_variant, udt, table-valued: read past, never held
    };

    Kind kind = Kind::Int;
    int length = 0;     // characters of char types (-1: max); bytes of binary types
    int precision = 0;  // decimal and numeric
    int scale = 0;      // decimal and numeric; fractional digits of time types

    // The type of a result column that comes from an embedded-server column of this declared
    // type: int, smallint, tinyint, bigint, bit, float, real, decimal/numeric(p,s), char/varchar
    // (the server collation's code page), nchar/nvarchar, datetime, smalldatetime, date.
    static TypeInfo forColumn(const sql::ColumnType& declared);
    // The type of a result column without a declared type (an expression), from the kind of
    // value it carries: bigint, float, datetime, nvarchar(max) (int for a column of nulls).
    static TypeInfo forValues(sql::ValueType type);

    // The type as T-SQL writes it ("varchar(20)", "numeric(18,2)", "nvarchar(max)").
    std::string name() const;

    friend bool operator==(const TypeInfo&, const TypeInfo&) = default;
};

// The collation every char and varchar value carries: SQL_Latin1_General_CP1_CI_AS (code page 1252).
inline constexpr std::uint8_t serverCollation[5] = {0x09, 0x04, 0xD0, 0x00, 0x34};

// A value that cannot travel as its column's type (a number too large for int, a text that
// is no number for a numeric column): the session answers it as SQL Server's conversion error,
// whose number and text this carries (245 "Conversion failed ...", 8115 "Arithmetic overflow
// ...", 242 for a date out of range).
class ValueConversionError : public std::runtime_error {
public:
    explicit ValueConversionError(const std::string& message, std::int32_t number = 245)
        : std::runtime_error(message), number_(number)
    {
    }
    std::int32_t number() const { return number_; }

private:
    std::int32_t number_;
};

}  // namespace pensora::tds
