#include "tds/RpcParameterReader.h"

#include "tds/CodePage.h"
#include "tds/ProtocolError.h"
#include "tds/WireType.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

namespace pensora::tds {

namespace {

using Kind = TypeInfo::Kind;
__extension__ typedef unsigned __int128 UnsignedInt128;

constexpr std::uint8_t outputFlag = 0x01;
constexpr std::uint64_t plpNull = 0xFFFFFFFFFFFFFFFF;
constexpr std::uint64_t plpUnknownLength = 0xFFFFFFFFFFFFFFFE;
constexpr std::uint32_t longNull = 0xFFFFFFFF;

// How a type's value says its length.
enum class Length { Fixed, Byte, Short, Long, Plp, Variant, TableValued };

struct ParameterType {
    TypeInfo info;
    Length length = Length::Fixed;
    std::size_t fixedSize = 0;
    std::vector<ParameterType> columns;  // of a table-valued parameter
};

namespace TableToken {
constexpr std::uint8_t End = 0x00;
constexpr std::uint8_t Row = 0x01;
constexpr std::uint8_t OrderUnique = 0x10;
constexpr std::uint8_t ColumnOrdering = 0x11;
constexpr std::uint16_t NullMetadata = 0xFFFF;
}  // namespace TableToken

[[noreturn]] void malformed(const std::string& what)
{
    throw ProtocolError("RPC parameter: " + what);
}

ParameterType fixed(Kind kind, std::size_t size)
{
    ParameterType type;
    type.info.kind = kind;
    type.fixedSize = size;
    return type;
}

ParameterType variable(Kind kind, Length length, int size = 0)
{
    ParameterType type;
    type.info.kind = kind;
    type.info.length = size;
    type.length = length;
    return type;
}

Kind kindOfSize(std::uint8_t size, Kind one, Kind two, Kind four, Kind eight)
{
    switch (size) {
    case 1:
        if (one != Kind::Unsupported)
            return one;
        break;
    case 2:
        if (two != Kind::Unsupported)
            return two;
        break;
    case 4: return four;
    case 8: return eight;
    default: break;
    }
    malformed("length " + std::to_string(size) + " for its type");
}

ParameterType decimalType(WireReader& reader, Kind kind)
{
    std::uint8_t size = reader.u8();
    ParameterType type = variable(kind, Length::Byte);
    type.info.precision = reader.u8();
    type.info.scale = reader.u8();
    if (size < 2 || size > 17 || type.info.precision < 1 || type.info.precision > 38 ||
        type.info.scale > type.info.precision)
        malformed("decimal of length " + std::to_string(size) + " precision " + std::to_string(type.info.precision));
    return type;
}

ParameterType scaledTimeType(WireReader& reader, Kind kind)
{
    ParameterType type = variable(kind, Length::Byte);
    type.info.scale = reader.u8();
    if (type.info.scale > 7)
        malformed("time scale " + std::to_string(type.info.scale));
    return type;
}

// char, varchar, nchar, nvarchar, binary, varbinary of two-byte lengths; 0xFFFF is (max).
ParameterType shortLengthType(WireReader& reader, Kind kind, bool collation, bool mayBeMax)
{
    std::uint16_t size = reader.u16();
    bool national = kind == Kind::NChar || kind == Kind::NVarChar;
    ParameterType type = variable(kind, Length::Short, national ? size / 2 : size);
    if (size == plpMaxLength) {
        if (!mayBeMax)
            malformed("fixed-length type of length 0xFFFF");
        type.length = Length::Plp;
        type.info.length = -1;
    }
    if (collation)
        reader.skip(5);
    return type;
}

ParameterType longLengthType(WireReader& reader, Kind kind, bool collation)
{
    reader.u32();
    ParameterType type = variable(kind, Length::Long, -1);
    if (collation)
        reader.skip(5);
    return type;
}

ParameterType xmlType(WireReader& reader)
{
    if (reader.u8() != 0) {  // a schema collection: database, owner, name
        reader.byteLengthText();
        reader.byteLengthText();
        reader.shortLengthText();
    }
    return variable(Kind::Unsupported, Length::Plp);
}

ParameterType udtType(WireReader& reader)
{
    reader.u16();
    for (int part = 0; part < 3; ++part)  // database, schema, type name
        reader.byteLengthText();
    return variable(Kind::Unsupported, Length::Plp);
}

ParameterType readType(WireReader& reader, bool inTable = false);

// A table-valued parameter's type: its name, its columns' types, optional ordering, the end
// token. Its rows are read past like any value the server cannot hold.
ParameterType tableType(WireReader& reader, bool inTable)
{
    if (inTable)
        malformed("a table-valued column inside a table-valued parameter");
    for (int part = 0; part < 3; ++part)  // database, schema, type name
        reader.byteLengthText();
    ParameterType type = variable(Kind::Unsupported, Length::TableValued);
    std::uint16_t count = reader.u16();
    if (count != TableToken::NullMetadata) {
        for (std::uint16_t i = 0; i < count; ++i) {
            reader.skip(6);  // user type, flags
            type.columns.push_back(readType(reader, true));
            reader.byteLengthText();
        }
    }
    for (;;) {
        std::uint8_t token = reader.u8();
        if (token == TableToken::End)
            break;
        if (token == TableToken::OrderUnique)
            reader.skip(std::size_t{reader.u16()} * 3);
        else if (token == TableToken::ColumnOrdering)
            reader.skip(std::size_t{reader.u16()} * 2);
        else
            malformed("table-valued metadata token " + std::to_string(token));
    }
    return type;
}

ParameterType readType(WireReader& reader, bool inTable)
{
    auto wire = static_cast<WireType>(reader.u8());
    switch (wire) {
    case WireType::Null: return fixed(Kind::Int, 0);
    case WireType::Int1: return fixed(Kind::TinyInt, 1);
    case WireType::Bit: return fixed(Kind::Bit, 1);
    case WireType::Int2: return fixed(Kind::SmallInt, 2);
    case WireType::Int4: return fixed(Kind::Int, 4);
    case WireType::Int8: return fixed(Kind::BigInt, 8);
    case WireType::DateTime4: return fixed(Kind::SmallDateTime, 4);
    case WireType::Float4: return fixed(Kind::Real, 4);
    case WireType::Money: return fixed(Kind::Money, 8);
    case WireType::DateTime: return fixed(Kind::DateTime, 8);
    case WireType::Float8: return fixed(Kind::Float, 8);
    case WireType::Money4: return fixed(Kind::SmallMoney, 4);
    case WireType::IntN:
        return variable(kindOfSize(reader.u8(), Kind::TinyInt, Kind::SmallInt, Kind::Int, Kind::BigInt), Length::Byte);
    case WireType::BitN:
        reader.u8();
        return variable(Kind::Bit, Length::Byte);
    case WireType::FloatN:
        return variable(kindOfSize(reader.u8(), Kind::Unsupported, Kind::Unsupported, Kind::Real, Kind::Float),
                        Length::Byte);
    case WireType::MoneyN:
        return variable(kindOfSize(reader.u8(), Kind::Unsupported, Kind::Unsupported, Kind::SmallMoney, Kind::Money),
                        Length::Byte);
    case WireType::DateTimeN:
        return variable(
            kindOfSize(reader.u8(), Kind::Unsupported, Kind::Unsupported, Kind::SmallDateTime, Kind::DateTime),
            Length::Byte);
    case WireType::Guid:
        reader.u8();
        return variable(Kind::UniqueIdentifier, Length::Byte);
    case WireType::Decimal:
    case WireType::DecimalN: return decimalType(reader, Kind::Decimal);
    case WireType::Numeric:
    case WireType::NumericN: return decimalType(reader, Kind::Numeric);
    case WireType::DateN: return variable(Kind::Date, Length::Byte);
    case WireType::TimeN: return scaledTimeType(reader, Kind::Time);
    case WireType::DateTime2N: return scaledTimeType(reader, Kind::DateTime2);
    case WireType::DateTimeOffsetN: return scaledTimeType(reader, Kind::DateTimeOffset);
    case WireType::Char: return variable(Kind::Char, Length::Byte, reader.u8());
    case WireType::VarChar: return variable(Kind::VarChar, Length::Byte, reader.u8());
    case WireType::Binary: return variable(Kind::Binary, Length::Byte, reader.u8());
    case WireType::VarBinary: return variable(Kind::VarBinary, Length::Byte, reader.u8());
    case WireType::BigChar: return shortLengthType(reader, Kind::Char, true, false);
    case WireType::BigVarChar: return shortLengthType(reader, Kind::VarChar, true, true);
    case WireType::NChar: return shortLengthType(reader, Kind::NChar, true, false);
    case WireType::NVarChar: return shortLengthType(reader, Kind::NVarChar, true, true);
    case WireType::BigBinary: return shortLengthType(reader, Kind::Binary, false, false);
    case WireType::BigVarBinary: return shortLengthType(reader, Kind::VarBinary, false, true);
    case WireType::Text: return longLengthType(reader, Kind::Text, true);
    case WireType::NText: return longLengthType(reader, Kind::NText, true);
    case WireType::Image: return longLengthType(reader, Kind::Image, false);
    case WireType::Variant:
        reader.u32();
        return variable(Kind::Unsupported, Length::Variant);
    case WireType::Xml: return xmlType(reader);
    case WireType::Udt: return udtType(reader);
    case WireType::TableValued: return tableType(reader, inTable);
    }
    malformed("unknown type " + std::to_string(static_cast<int>(wire)));
}

// The value's bytes, or empty for NULL. A PLP value's chunks are joined into `joined`.
std::optional<std::span<const std::uint8_t>> readData(WireReader& reader, const ParameterType& type,
                                                      std::vector<std::uint8_t>& joined)
{
    switch (type.length) {
    case Length::Fixed:
        if (type.fixedSize == 0)
            return std::nullopt;
        return reader.take(type.fixedSize);
    case Length::Byte: {
        std::uint8_t size = reader.u8();
        if (size == 0)
            return std::nullopt;
        return reader.take(size);
    }
    case Length::Short: {
        std::uint16_t size = reader.u16();
        if (size == 0xFFFF)
            return std::nullopt;
        return reader.take(size);
    }
    case Length::Long: {
        std::uint32_t size = reader.u32();
        if (size == longNull)
            return std::nullopt;
        return reader.take(size);
    }
    case Length::Variant: {
        std::uint32_t size = reader.u32();
        if (size == 0)
            return std::nullopt;
        return reader.take(size);
    }
    case Length::TableValued:
        for (;;) {
            std::uint8_t token = reader.u8();
            if (token == TableToken::End)
                return std::nullopt;
            if (token != TableToken::Row)
                malformed("table-valued row token " + std::to_string(token));
            for (const auto& column : type.columns)
                readData(reader, column, joined);
        }
    case Length::Plp: {
        std::uint64_t total = reader.u64();
        if (total == plpNull)
            return std::nullopt;
        if (total != plpUnknownLength && total > reader.remaining())
            malformed("value longer than the message");
        while (std::uint32_t chunk = reader.u32()) {
            auto part = reader.take(chunk);
            joined.insert(joined.end(), part.begin(), part.end());
        }
        return std::span<const std::uint8_t>(joined);
    }
    }
    return std::nullopt;
}

std::uint64_t littleEndian(std::span<const std::uint8_t> bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

std::int64_t signedOf(std::span<const std::uint8_t> bytes)
{
    std::uint64_t value = littleEndian(bytes);
    std::size_t bits = bytes.size() * 8;
    if (bits < 64 && (value >> (bits - 1)) & 1)
        value |= ~std::uint64_t{0} << bits;
    return static_cast<std::int64_t>(value);
}

void expectSize(std::span<const std::uint8_t> data, std::size_t low, std::size_t high, const TypeInfo& type)
{
    if (data.size() < low || data.size() > high)
        malformed("value of " + std::to_string(data.size()) + " bytes for " + type.name());
}

std::string_view chars(std::span<const std::uint8_t> data)
{
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

sql::Value integerValue(std::span<const std::uint8_t> data, const TypeInfo& type)
{
    std::size_t size = type.kind == Kind::TinyInt ? 1 : type.kind == Kind::SmallInt ? 2 : type.kind == Kind::Int ? 4 : 8;
    expectSize(data, size, size, type);
    if (type.kind == Kind::TinyInt)
        return sql::Value(static_cast<std::int64_t>(data[0]));
    return sql::Value(signedOf(data));
}

// SQL Server refuses an infinity or a NaN as no valid float; no value of the server is one.
sql::Value finite(double number, const TypeInfo& type)
{
    if (!std::isfinite(number))
        malformed("a " + type.name() + " that is no number");
    return sql::Value(number);
}

sql::Value floatValue(std::span<const std::uint8_t> data, const TypeInfo& type)
{
    std::size_t size = type.kind == Kind::Real ? 4 : 8;
    expectSize(data, size, size, type);
    if (size == 4) {
        auto bits = static_cast<std::uint32_t>(littleEndian(data));
        float single;
        std::memcpy(&single, &bits, 4);
        return finite(static_cast<double>(single), type);
    }
    std::uint64_t bits = littleEndian(data);
    double number;
    std::memcpy(&number, &bits, 8);
    return finite(number, type);
}

sql::Value moneyValue(std::span<const std::uint8_t> data, const TypeInfo& type)
{
    std::size_t size = type.kind == Kind::SmallMoney ? 4 : 8;
    expectSize(data, size, size, type);
    std::int64_t units = size == 4 ? signedOf(data)
                                   : static_cast<std::int64_t>(littleEndian(data.first(4)) << 32 |
                                                               littleEndian(data.subspan(4, 4)));
    return sql::Value(static_cast<double>(units) / 10000.0);
}

std::string digitsOf(UnsignedInt128 magnitude)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    return digits;
}

// Sign byte (1 positive), then the magnitude little-endian; value = magnitude / 10^scale.
sql::Value decimalValue(std::span<const std::uint8_t> data, const TypeInfo& type)
{
    expectSize(data, 2, 17, type);
    bool negative = data[0] == 0;
    UnsignedInt128 magnitude = 0;
    for (std::size_t i = data.size(); i-- > 1;)
        magnitude = magnitude << 8 | data[i];
    if (type.scale == 0 && magnitude <= static_cast<UnsignedInt128>(INT64_MAX)) {
        auto integer = static_cast<std::int64_t>(magnitude);
        return sql::Value(negative ? -integer : integer);
    }
    std::string text = (negative ? "-" : "") + digitsOf(magnitude) + "e-" + std::to_string(type.scale);
    double number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return sql::Value(number);
}

sql::DateTime civilDate(std::int64_t daysSinceUnixEpoch, const TypeInfo& type)
{
    using namespace std::chrono;
    // Years 1 to 9999 lie within about ±3.7 million days of 1970; beyond them chrono's year
    // cannot hold the date.
    if (daysSinceUnixEpoch < -719162 || daysSinceUnixEpoch > 2932896)
        malformed("date out of range for " + type.name());
    year_month_day date{sys_days(days(daysSinceUnixEpoch))};
    sql::DateTime t;
    t.year = static_cast<int>(date.year());
    t.month = static_cast<int>(static_cast<unsigned>(date.month()));
    t.day = static_cast<int>(static_cast<unsigned>(date.day()));
    return t;
}

constexpr std::int64_t unixDaysOf1900 = -25567;
constexpr std::int64_t unixDaysOf0001 = -719162;

// A date-time from days since an epoch and seconds into the day (a whole day or more carries).
sql::DateTime dateTimeFrom(std::int64_t unixDays, std::int64_t seconds, const TypeInfo& type)
{
    unixDays += seconds / 86400;
    seconds %= 86400;
    if (seconds < 0) {
        seconds += 86400;
        --unixDays;
    }
    sql::DateTime t = civilDate(unixDays, type);
    t.hour = static_cast<int>(seconds / 3600);
    t.minute = static_cast<int>(seconds / 60 % 60);
    t.second = static_cast<int>(seconds % 60);
    return t;
}

std::int64_t roundedSeconds(std::uint64_t units, int scale)
{
    std::uint64_t perSecond = 1;
    for (int i = 0; i < scale; ++i)
        perSecond *= 10;
    return static_cast<std::int64_t>((units + perSecond / 2) / perSecond);
}

sql::Value dateTimeValue(std::span<const std::uint8_t> data, const TypeInfo& type)
{
    switch (type.kind) {
    case Kind::DateTime: {
        expectSize(data, 8, 8, type);
        std::int64_t days = signedOf(data.first(4));
        auto ticks = static_cast<std::int64_t>(littleEndian(data.subspan(4, 4)));  // 1/300 s
        return sql::Value(dateTimeFrom(unixDaysOf1900 + days, (ticks + 150) / 300, type));
    }
    case Kind::SmallDateTime: {
        expectSize(data, 4, 4, type);
        auto days = static_cast<std::int64_t>(littleEndian(data.first(2)));
        auto minutes = static_cast<std::int64_t>(littleEndian(data.subspan(2, 2)));
        return sql::Value(dateTimeFrom(unixDaysOf1900 + days, minutes * 60, type));
    }
    case Kind::Date:
        expectSize(data, 3, 3, type);
        return sql::Value(civilDate(unixDaysOf0001 + static_cast<std::int64_t>(littleEndian(data)), type));
    default: break;
    }
    // datetime2 and datetimeoffset: time of day in 10^-scale seconds, then the date; an offset
    // turns the UTC they carry into the local time SQL Server would show.
    bool offset = type.kind == Kind::DateTimeOffset;
    std::size_t timeSize = type.scale <= 2 ? 3 : type.scale <= 4 ? 4 : 5;
    std::size_t size = timeSize + 3 + (offset ? 2 : 0);
    expectSize(data, size, size, type);
    std::int64_t seconds = roundedSeconds(littleEndian(data.first(timeSize)), type.scale);
    auto days = static_cast<std::int64_t>(littleEndian(data.subspan(timeSize, 3)));
    if (offset)
        seconds += signedOf(data.subspan(timeSize + 3, 2)) * 60;
    return sql::Value(dateTimeFrom(unixDaysOf0001 + days, seconds, type));
}

sql::Value guidValue(std::span<const std::uint8_t> data, const TypeInfo& type)
{
    expectSize(data, 16, 16, type);
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += hex[data[static_cast<std::size_t>(order[i])] >> 4];
        text += hex[data[static_cast<std::size_t>(order[i])] & 0x0F];
    }
    return sql::Value(std::move(text));
}

// The value as the embedded server holds it; empty for a kind it cannot hold.
std::optional<sql::Value> valueOf(std::span<const std::uint8_t> data, const TypeInfo& type)
{
    switch (type.kind) {
    case Kind::TinyInt:
    case Kind::SmallInt:
    case Kind::Int:
    case Kind::BigInt: return integerValue(data, type);
    case Kind::Bit:
        expectSize(data, 1, 1, type);
        return sql::Value(std::int64_t{data[0] != 0});
    case Kind::Real:
    case Kind::Float: return floatValue(data, type);
    case Kind::Money:
    case Kind::SmallMoney: return moneyValue(data, type);
    case Kind::Decimal:
    case Kind::Numeric: return decimalValue(data, type);
    case Kind::Char:
    case Kind::VarChar:
    case Kind::Text: return sql::Value(CodePage::fromCp1252(chars(data)));
    case Kind::NChar:
    case Kind::NVarChar:
    case Kind::NText: return sql::Value(CodePage::fromUtf16(chars(data)));
    case Kind::DateTime:
    case Kind::SmallDateTime:
    case Kind::Date:
    case Kind::DateTime2:
    case Kind::DateTimeOffset: return dateTimeValue(data, type);
    case Kind::UniqueIdentifier: return guidValue(data, type);
    case Kind::Time:
    case Kind::Binary:
    case Kind::VarBinary:
    case Kind::Image:
    case Kind::Unsupported: break;
    }
    return std::nullopt;
}

bool heldByServer(Kind kind)
{
    return kind != Kind::Time && kind != Kind::Binary && kind != Kind::VarBinary && kind != Kind::Image &&
           kind != Kind::Unsupported;
}

}  // namespace

RpcParameter readRpcParameter(WireReader& reader)
{
    RpcParameter parameter;
    parameter.name = reader.byteLengthText();
    parameter.output = (reader.u8() & outputFlag) != 0;
    ParameterType type = readType(reader);
    parameter.type = type.info;
    parameter.supported = heldByServer(type.info.kind);
    std::vector<std::uint8_t> joined;
    auto data = readData(reader, type, joined);
    if (data && parameter.supported)
        parameter.value = *valueOf(*data, type.info);
    return parameter;
}

}  // namespace pensora::tds
