#include "tds/ValueEncoder.h"

#include "tds/CodePage.h"
#include "tds/WireBytes.h"
#include "tds/WireType.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace pensora::tds {

namespace {

using Kind = TypeInfo::Kind;
using Bytes = std::vector<std::uint8_t>;
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UnsignedInt128;

constexpr std::uint64_t plpNull = 0xFFFFFFFFFFFFFFFF;
constexpr std::uint32_t textMaxLength = 0x7FFFFFFF;
constexpr std::uint32_t ntextMaxLength = 0x7FFFFFFE;
constexpr int downLevelDateLength = 10;       // 'yyyy-mm-dd'
constexpr int downLevelDateTime2Length = 27;  // 'yyyy-mm-dd hh:mm:ss.fffffff'

// ---- errors as SQL Server words them ----

const char* sqlTypeWord(const sql::Value& value)
{
    return value.type() == sql::ValueType::Text ? "nvarchar" : sql::typeName(value.type());
}

[[noreturn]] void conversionFailed(const sql::Value& value, const TypeInfo& type)
{
    if (value.type() == sql::ValueType::Text)
        throw ValueConversionError("Conversion failed when converting the nvarchar value '" + *value.textIf() +
                                   "' to data type " + type.name() + ".");
    throw ValueConversionError(std::string("Explicit conversion from data type ") + sqlTypeWord(value) +
                                   " to " + type.name() + " is not allowed.",
                               529);
}

[[noreturn]] void overflow(const TypeInfo& type)
{
    throw ValueConversionError("Arithmetic overflow error converting expression to data type " + type.name() + ".",
                               8115);
}

[[noreturn]] void dateOutOfRange(const TypeInfo& type)
{
    throw ValueConversionError("The conversion of a nvarchar data type to a " + type.name() +
                                   " data type resulted in an out-of-range value.",
                               242);
}

// ---- numbers ----

std::int64_t integerOf(const sql::Value& value, const TypeInfo& type, std::int64_t low, std::int64_t high)
{
    std::int64_t integer = 0;
    switch (value.type()) {
    case sql::ValueType::Integer: integer = *value.toInteger(); break;
    case sql::ValueType::Decimal: {
        double d = std::trunc(*value.toDouble());
        if (!(d >= -9.2e18 && d <= 9.2e18))
            overflow(type);
        integer = static_cast<std::int64_t>(d);
        break;
    }
    case sql::ValueType::Text: {
        auto parsed = value.toInteger();
        if (!parsed)
            conversionFailed(value, type);
        integer = *parsed;
        break;
    }
    default: conversionFailed(value, type);
    }
    if (integer < low || integer > high)
        overflow(type);
    return integer;
}

double doubleOf(const sql::Value& value, const TypeInfo& type)
{
    auto number = value.toDouble();
    if (!number || value.type() == sql::ValueType::DateTime)
        conversionFailed(value, type);
    return *number;
}

Int128 powerOfTen(int exponent)
{
    Int128 power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}

// Plain decimal text ("-12.345") as an integer of `scale` decimal places, rounded half away from
// zero; empty when the text is no such number. A number of `limit` or more comes back as `limit`.
std::optional<Int128> scaledText(std::string_view text, int scale, Int128 limit)
{
    text = sql::trimmedView(text);
    bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    Int128 scaled = 0;
    bool digits = false, point = false, tooLarge = false, roundUp = false;
    int decimals = 0;
    auto shift = [&](int digit) {
        if (scaled > (limit - 1) / 10)
            tooLarge = true;
        else
            scaled = scaled * 10 + digit;
    };
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        digits = true;
        if (point && decimals >= scale) {  // the first digit past the scale rounds
            if (decimals++ == scale)
                roundUp = c >= '5';
            continue;
        }
        shift(c - '0');
        if (point)
            ++decimals;
    }
    if (!digits)
        return std::nullopt;
    for (; decimals < scale; ++decimals)
        shift(0);
    if (roundUp)
        ++scaled;
    if (tooLarge)
        scaled = limit;
    return negative ? -scaled : scaled;
}

// The value times 10^scale, rounded: what DECIMAL and MONEY carry.
Int128 scaledOf(const sql::Value& value, const TypeInfo& type, int precision, int scale)
{
    Int128 limit = powerOfTen(precision);
    Int128 scaled = 0;
    switch (value.type()) {
    case sql::ValueType::Integer: {
        Int128 integer = *value.toInteger();
        if (integer >= limit || -integer >= limit)
            overflow(type);
        scaled = integer * powerOfTen(scale);
        break;
    }
    case sql::ValueType::Decimal: {
        long double d = std::roundl(static_cast<long double>(*value.toDouble()) * std::pow(10.0L, scale));
        if (!(std::fabs(d) < 1e38L))
            overflow(type);
        scaled = static_cast<Int128>(d);
        break;
    }
    case sql::ValueType::Text: {
        auto parsed = scaledText(*value.textIf(), scale, limit);
        if (!parsed) {
            auto number = value.toDouble();  // 1.5e3 and the like
            if (!number)
                conversionFailed(value, type);
            return scaledOf(sql::Value(*number), type, precision, scale);
        }
        scaled = *parsed;
        break;
    }
    default: conversionFailed(value, type);
    }
    if (scaled >= limit || -scaled >= limit)
        overflow(type);
    return scaled;
}

int decimalSize(int precision)
{
    return precision <= 9 ? 5 : precision <= 19 ? 9 : precision <= 28 ? 13 : 17;
}

void appendDecimal(Bytes& out, Int128 scaled, int precision)
{
    int size = decimalSize(precision);
    out.push_back(static_cast<std::uint8_t>(size));
    out.push_back(scaled < 0 ? 0 : 1);
    auto magnitude = static_cast<UnsignedInt128>(scaled < 0 ? -scaled : scaled);
    for (int i = 1; i < size; ++i, magnitude >>= 8)
        out.push_back(static_cast<std::uint8_t>(magnitude));
}

void appendMoney(Bytes& out, Int128 scaled, bool small)
{
    if (small) {
        out.push_back(4);
        appendLittleEndian(out, static_cast<std::int32_t>(scaled));
        return;
    }
    auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled));
    out.push_back(8);
    appendLittleEndian(out, static_cast<std::uint32_t>(bits >> 32));
    appendLittleEndian(out, static_cast<std::uint32_t>(bits));
}

// ---- dates ----

int daysSinceCivilEpoch(int year, int month, int day)
{
    using namespace std::chrono;
    return static_cast<int>(
        sys_days(std::chrono::year(year) / static_cast<unsigned>(month) / static_cast<unsigned>(day))
            .time_since_epoch()
            .count());
}

const int days1900 = daysSinceCivilEpoch(1900, 1, 1);
const int days0001 = daysSinceCivilEpoch(1, 1, 1);

sql::DateTime dateTimeOf(const sql::Value& value, const TypeInfo& type)
{
    auto dateTime = value.toDateTime();
    if (!dateTime) {
        if (value.type() == sql::ValueType::Text)
            throw ValueConversionError("Conversion failed when converting date and/or time from character string.",
                                       241);
        conversionFailed(value, type);
    }
    if (!dateTime->valid())
        dateOutOfRange(type);
    return *dateTime;
}

int secondsOfDay(const sql::DateTime& t)
{
    return t.hour * 3600 + t.minute * 60 + t.second;
}

void appendDateTime(Bytes& out, const sql::DateTime& t, const TypeInfo& type)
{
    if (t.year < 1753)
        dateOutOfRange(type);
    out.push_back(8);
    appendLittleEndian(out, static_cast<std::int32_t>(daysSinceCivilEpoch(t.year, t.month, t.day) - days1900));
    appendLittleEndian(out, static_cast<std::uint32_t>(secondsOfDay(t) * 300));
}

void appendSmallDateTime(Bytes& out, const sql::DateTime& t, const TypeInfo& type)
{
    int days = daysSinceCivilEpoch(t.year, t.month, t.day) - days1900;
    int minutes = (secondsOfDay(t) + 30) / 60;  // smalldatetime rounds to the minute
    days += minutes / 1440;
    minutes %= 1440;
    if (days < 0 || days > 0xFFFF)
        dateOutOfRange(type);
    out.push_back(4);
    appendLittleEndian(out, static_cast<std::uint16_t>(days));
    appendLittleEndian(out, static_cast<std::uint16_t>(minutes));
}

int timeSize(int scale)
{
    return scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
}

void appendTime(Bytes& out, const sql::DateTime& t, int scale)
{
    auto units = static_cast<std::uint64_t>(secondsOfDay(t));
    for (int i = 0; i < scale; ++i)
        units *= 10;
    appendLittleEndian(out, units, static_cast<std::size_t>(timeSize(scale)));
}

void appendDate(Bytes& out, const sql::DateTime& t)
{
    appendLittleEndian(out, static_cast<std::uint32_t>(daysSinceCivilEpoch(t.year, t.month, t.day) - days0001), 3);
}

// ---- text ----

// The value as text, for a char column: numbers as SQL Server writes them, date-times in the
// form it reads back.
std::string_view textOf(const sql::Value& value, std::string& room)
{
    if (const std::string* text = value.textIf())
        return *text;
    if (value.type() == sql::ValueType::DateTime)
        room = value.toDateTime()->iso();
    else
        room = value.toText();
    return room;
}

std::string downLevelDate(const sql::Value& value, const TypeInfo& type)
{
    sql::DateTime t = dateTimeOf(value, type);
    std::string iso = t.iso();
    if (type.kind == Kind::Date)
        return iso.substr(0, 10);
    return iso + ".0000000";
}

void appendText(Bytes& out, std::string_view text, bool national)
{
    if (national)
        CodePage::appendUtf16(out, text);
    else
        CodePage::appendCp1252(out, text);
}

// USHORT-length data of char, varchar, nchar and nvarchar. A value longer than the column (a
// best fit that became two characters) is cut to it; a fixed one is padded with blanks.
void appendShortText(Bytes& out, std::string_view text, bool national, bool fixed, int length)
{
    std::size_t at = out.size();
    out.resize(at + 2);
    appendText(out, text, national);
    std::size_t limit = static_cast<std::size_t>(length) * (national ? 2 : 1);
    std::size_t size = out.size() - at - 2;
    if (size > limit) {
        out.resize(at + 2 + limit);
        size = limit;
    }
    if (fixed) {
        for (; size < limit; size += national ? 2 : 1) {
            out.push_back(' ');
            if (national)
                out.push_back(0);
        }
    }
    patchLittleEndian16(out, at, size);
}

void appendPlpText(Bytes& out, std::string_view text, bool national)
{
    std::size_t at = out.size();
    out.resize(at + 12);  // total length, first chunk's length
    appendText(out, text, national);
    std::size_t size = out.size() - at - 12;
    for (std::size_t i = 0; i < 8; ++i)
        out[at + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(size) >> (8 * i));
    if (size == 0)
        out.resize(at + 8);  // no chunk, only the terminator
    else
        for (std::size_t i = 0; i < 4; ++i)
            out[at + 8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    appendLittleEndian(out, std::uint32_t{0});
}

// text and ntext data: a text pointer and timestamp (never used by a client that only reads),
// then the length and the data.
void appendLongText(Bytes& out, std::string_view text, bool national)
{
    out.push_back(16);
    out.insert(out.end(), 16, 0xFF);
    out.insert(out.end(), 8, 0);
    std::size_t at = out.size();
    out.resize(at + 4);
    appendText(out, text, national);
    auto size = static_cast<std::uint32_t>(out.size() - at - 4);
    for (std::size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(size >> (8 * i));
}

bool isNational(Kind kind)
{
    return kind == Kind::NChar || kind == Kind::NVarChar || kind == Kind::NText;
}

void appendCollation(Bytes& out)
{
    out.insert(out.end(), std::begin(serverCollation), std::end(serverCollation));
}

// ---- null forms ----

bool isPlp(const TypeInfo& sent)
{
    return sent.length < 0 && (sent.kind == Kind::VarChar || sent.kind == Kind::NVarChar || sent.kind == Kind::VarBinary);
}

void appendNull(Bytes& out, const TypeInfo& sent)
{
    switch (sent.kind) {
    case Kind::Char:
    case Kind::VarChar:
    case Kind::NChar:
    case Kind::NVarChar:
    case Kind::Binary:
    case Kind::VarBinary:
        if (isPlp(sent))
            appendLittleEndian(out, plpNull);
        else
            appendLittleEndian(out, std::uint16_t{0xFFFF});
        break;
    default: out.push_back(0);  // a zero data length, or no text pointer for text types
    }
}

bool equalsIgnoringCase(std::string_view text, std::string_view lowerWord)
{
    if (text.size() != lowerWord.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != lowerWord[i])
            return false;
    return true;
}

// SQL Server takes 'true' and 'false' for a bit, and any number (non-zero is 1).
bool bitOf(const sql::Value& value, const TypeInfo& type)
{
    if (const std::string* text = value.textIf()) {
        std::string_view word = sql::trimmedView(*text);
        if (equalsIgnoringCase(word, "true"))
            return true;
        if (equalsIgnoringCase(word, "false"))
            return false;
    }
    return doubleOf(value, type) != 0;
}

std::optional<std::uint8_t> hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

// A uniqueidentifier's text "6F9619FF-8B86-D011-B42D-00C04FC964FF": the first three groups go
// little-endian.
void appendGuid(Bytes& out, const sql::Value& value, const TypeInfo& type)
{
    const std::string* text = value.textIf();
    std::string_view digits = text ? sql::trimmedView(*text) : std::string_view();
    if (digits.size() == 38 && digits.front() == '{' && digits.back() == '}')
        digits = digits.substr(1, 36);
    std::uint8_t bytes[16];
    std::size_t count = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (digits[i] == '-' && (i == 8 || i == 13 || i == 18 || i == 23))
            continue;
        auto high = hexDigit(digits[i]);
        auto low = i + 1 < digits.size() ? hexDigit(digits[i + 1]) : std::nullopt;
        if (!high || !low || count == 16)
            conversionFailed(value, type);
        bytes[count++] = static_cast<std::uint8_t>(*high << 4 | *low);
        ++i;
    }
    if (count != 16 || digits.size() != 36)
        conversionFailed(value, type);
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    out.push_back(16);
    for (int i : order)
        out.push_back(bytes[i]);
}

}  // namespace

TypeInfo ValueEncoder::sentAs(const TypeInfo& type) const
{
    TypeInfo sent = type;
    if (type.kind == Kind::Unsupported) {
        sent.kind = Kind::NVarChar;
        sent.length = -1;
    }
    if (!version_.hasDateTypes() && (type.kind == Kind::Date || type.kind == Kind::DateTime2)) {
        sent = TypeInfo{};
        sent.kind = Kind::NVarChar;
        sent.length = type.kind == Kind::Date ? downLevelDateLength : downLevelDateTime2Length;
    }
    if (!version_.hasPlp() && sent.length < 0) {
        if (sent.kind == Kind::VarChar)
            sent.kind = Kind::Text;
        else if (sent.kind == Kind::NVarChar)
            sent.kind = Kind::NText;
        else if (sent.kind == Kind::VarBinary)
            sent.kind = Kind::Image;
    }
    return sent;
}

void ValueEncoder::typeInfo(Bytes& out, const TypeInfo& type) const
{
    TypeInfo sent = sentAs(type);
    auto put = [&out](WireType wire) { out.push_back(static_cast<std::uint8_t>(wire)); };
    auto sized = [&out, &put](WireType wire, int size) {
        put(wire);
        out.push_back(static_cast<std::uint8_t>(size));
    };
    auto shortLength = [&out, &put](WireType wire, int length, int bytesPerCharacter) {
        put(wire);
        appendLittleEndian(out, static_cast<std::uint16_t>(length < 0 ? plpMaxLength : length * bytesPerCharacter));
    };
    switch (sent.kind) {
    case Kind::TinyInt: sized(WireType::IntN, 1); break;
    case Kind::SmallInt: sized(WireType::IntN, 2); break;
    case Kind::Int: sized(WireType::IntN, 4); break;
    case Kind::BigInt: sized(WireType::IntN, 8); break;
    case Kind::Bit: sized(WireType::BitN, 1); break;
    case Kind::Real: sized(WireType::FloatN, 4); break;
    case Kind::Float: sized(WireType::FloatN, 8); break;
    case Kind::Decimal:
    case Kind::Numeric:
        sized(sent.kind == Kind::Decimal ? WireType::DecimalN : WireType::NumericN, decimalSize(sent.precision));
        out.push_back(static_cast<std::uint8_t>(sent.precision));
        out.push_back(static_cast<std::uint8_t>(sent.scale));
        break;
    case Kind::Money: sized(WireType::MoneyN, 8); break;
    case Kind::SmallMoney: sized(WireType::MoneyN, 4); break;
    case Kind::Char: shortLength(WireType::BigChar, sent.length, 1), appendCollation(out); break;
    case Kind::VarChar: shortLength(WireType::BigVarChar, sent.length, 1), appendCollation(out); break;
    case Kind::NChar: shortLength(WireType::NChar, sent.length, 2), appendCollation(out); break;
    case Kind::NVarChar: shortLength(WireType::NVarChar, sent.length, 2), appendCollation(out); break;
    case Kind::Text:
    case Kind::NText:
    case Kind::Image:
        put(sent.kind == Kind::Text ? WireType::Text : sent.kind == Kind::NText ? WireType::NText : WireType::Image);
        appendLittleEndian(out, sent.kind == Kind::NText ? ntextMaxLength : textMaxLength);
        if (sent.kind != Kind::Image)
            appendCollation(out);
        break;
    case Kind::DateTime: sized(WireType::DateTimeN, 8); break;
    case Kind::SmallDateTime: sized(WireType::DateTimeN, 4); break;
    case Kind::Date: put(WireType::DateN); break;
    case Kind::Time: sized(WireType::TimeN, sent.scale); break;
    case Kind::DateTime2: sized(WireType::DateTime2N, sent.scale); break;
    case Kind::DateTimeOffset: sized(WireType::DateTimeOffsetN, sent.scale); break;
    case Kind::Binary: shortLength(WireType::BigBinary, sent.length, 1); break;
    case Kind::VarBinary: shortLength(WireType::BigVarBinary, sent.length, 1); break;
    case Kind::UniqueIdentifier: sized(WireType::Guid, 16); break;
    case Kind::Unsupported: break;  // sent as nvarchar(max)
    }
}

void ValueEncoder::tableName(Bytes& out, const TypeInfo& type) const
{
    Kind kind = sentAs(type).kind;
    if (kind != Kind::Text && kind != Kind::NText && kind != Kind::Image)
        return;
    if (version_.hasAllHeaders())
        out.push_back(0);  // no parts
    else
        appendLittleEndian(out, std::uint16_t{0});  // an empty name
}

void ValueEncoder::value(Bytes& out, const TypeInfo& type, const sql::Value& value) const
{
    TypeInfo sent = sentAs(type);
    if (value.isNull()) {
        appendNull(out, sent);
        return;
    }
    if (sent.kind != type.kind && (type.kind == Kind::Date || type.kind == Kind::DateTime2)) {
        appendShortText(out, downLevelDate(value, type), true, false, sent.length);
        return;
    }
    auto integer = [&](int size, std::int64_t low, std::int64_t high) {
        std::int64_t number = integerOf(value, type, low, high);
        out.push_back(static_cast<std::uint8_t>(size));
        appendLittleEndian(out, number, static_cast<std::size_t>(size));
    };
    std::string room;
    switch (sent.kind) {
    case Kind::TinyInt: integer(1, 0, 255); break;
    case Kind::SmallInt: integer(2, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()); break;
    case Kind::Int: integer(4, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()); break;
    case Kind::BigInt: integer(8, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()); break;
    case Kind::Bit:
        out.push_back(1);
        out.push_back(bitOf(value, type) ? 1 : 0);
        break;
    case Kind::Real: {
        double number = doubleOf(value, type);
        if (std::isfinite(number) && std::fabs(number) > std::numeric_limits<float>::max())
            overflow(type);
        out.push_back(4);
        float single = static_cast<float>(number);
        std::uint32_t bits;
        std::memcpy(&bits, &single, 4);
        appendLittleEndian(out, bits);
        break;
    }
    case Kind::Float: {
        double number = doubleOf(value, type);
        out.push_back(8);
        std::uint64_t bits;
        std::memcpy(&bits, &number, 8);
        appendLittleEndian(out, bits);
        break;
    }
    case Kind::Decimal:
    case Kind::Numeric: appendDecimal(out, scaledOf(value, type, sent.precision, sent.scale), sent.precision); break;
    case Kind::Money: appendMoney(out, scaledOf(value, type, 19, 4), false); break;
    case Kind::SmallMoney: {
        Int128 scaled = scaledOf(value, type, 10, 4);
        if (scaled > std::numeric_limits<std::int32_t>::max() || scaled < std::numeric_limits<std::int32_t>::min())
            overflow(type);
        appendMoney(out, scaled, true);
        break;
    }
    case Kind::Char:
    case Kind::VarChar:
    case Kind::NChar:
    case Kind::NVarChar: {
        std::string_view text = textOf(value, room);
        bool national = isNational(sent.kind);
        if (sent.length < 0)
            appendPlpText(out, text, national);
        else
            appendShortText(out, text, national, sent.kind == Kind::Char || sent.kind == Kind::NChar, sent.length);
        break;
    }
    case Kind::Text:
    case Kind::NText: appendLongText(out, textOf(value, room), sent.kind == Kind::NText); break;
    case Kind::DateTime: appendDateTime(out, dateTimeOf(value, type), type); break;
    case Kind::SmallDateTime: appendSmallDateTime(out, dateTimeOf(value, type), type); break;
    case Kind::Date:
        out.push_back(3);
        appendDate(out, dateTimeOf(value, type));
        break;
    case Kind::Time:
        out.push_back(static_cast<std::uint8_t>(timeSize(sent.scale)));
        appendTime(out, dateTimeOf(value, type), sent.scale);
        break;
    case Kind::DateTime2:
    case Kind::DateTimeOffset: {
        sql::DateTime t = dateTimeOf(value, type);
        bool offset = sent.kind == Kind::DateTimeOffset;
        out.push_back(static_cast<std::uint8_t>(timeSize(sent.scale) + 3 + (offset ? 2 : 0)));
        appendTime(out, t, sent.scale);
        appendDate(out, t);
        if (offset)
            appendLittleEndian(out, std::int16_t{0});
        break;
    }
    case Kind::UniqueIdentifier: appendGuid(out, value, type); break;
    case Kind::Unsupported: break;  // sent as nvarchar(max)
    case Kind::Binary:
    case Kind::VarBinary:
    case Kind::Image: conversionFailed(value, type);
    }
}

}  // namespace pensora::tds
