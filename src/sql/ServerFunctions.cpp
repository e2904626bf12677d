#include "sql/ServerFunctions.h"

#include "sql/ColumnType.h"
#include "sql/Value.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace pensora::sql {

namespace {

// ---- text helpers -------------------------------------------------------------------------

unsigned char foldCase(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

size_t lengthWithoutTrailingBlanks(const unsigned char* text, size_t bytes)
{
    while (bytes > 0 && text[bytes - 1] == ' ')
        --bytes;
    return bytes;
}

size_t characterCount(std::string_view text)
{
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

// Byte offset of the character at index `characters`, or text.size() when the text is shorter.
size_t byteOffsetOfCharacter(std::string_view text, size_t characters)
{
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == characters)
                return i;
            ++seen;
        }
    }
    return text.size();
}

std::string_view valueText(sqlite3_value* value)
{
    const unsigned char* text = sqlite3_value_text(value);
    int bytes = sqlite3_value_bytes(value);
    return {reinterpret_cast<const char*>(text ? text : reinterpret_cast<const unsigned char*>("")),
            static_cast<size_t>(bytes)};
}

std::string_view trimBlanks(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

void resultError(sqlite3_context* context, const std::string& message)
{
    sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
}

void resultText(sqlite3_context* context, const std::string& text)
{
    sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// ---- collation ----------------------------------------------------------------------------

int compareServerText(void*, int leftBytes, const void* leftData, int rightBytes, const void* rightData)
{
    auto left = static_cast<const unsigned char*>(leftData);
    auto right = static_cast<const unsigned char*>(rightData);
    size_t leftSize = lengthWithoutTrailingBlanks(left, static_cast<size_t>(leftBytes));
    size_t rightSize = lengthWithoutTrailingBlanks(right, static_cast<size_t>(rightBytes));
    size_t common = std::min(leftSize, rightSize);
    for (size_t i = 0; i < common; ++i) {
        unsigned char a = foldCase(left[i]);
        unsigned char b = foldCase(right[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return leftSize == rightSize ? 0 : (leftSize < rightSize ? -1 : 1);
}

// ---- LIKE ---------------------------------------------------------------------------------

std::u32string decode(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i)
            code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        out.push_back(code);
    }
    return out;
}

char32_t fold(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

class LikeMatcher {
public:
    LikeMatcher(std::u32string pattern, std::u32string text, char32_t escape)
        : pattern_(std::move(pattern)), text_(std::move(text)), escape_(escape)
    {
    }

    bool matches() const { return match(0, 0); }

private:
    bool match(size_t p, size_t t) const
    {
        while (p < pattern_.size()) {
            char32_t c = pattern_[p];
            if (c == '%') {
                while (p < pattern_.size() && pattern_[p] == '%')
                    ++p;
                if (p == pattern_.size())
                    return true;
                for (size_t start = t; start <= text_.size(); ++start)
                    if (match(p, start))
                        return true;
                return false;
            }
            if (t >= text_.size())
                return false;
            if (c == escape_ && p + 1 < pattern_.size()) {
                if (fold(pattern_[p + 1]) != fold(text_[t]))
                    return false;
                p += 2;
            } else if (c == '_') {
                ++p;
            } else if (c == '[') {
                size_t end = p + 1;
                if (end < pattern_.size() && pattern_[end] == '^')
                    ++end;
                if (end < pattern_.size() && pattern_[end] == ']')
                    ++end;
                while (end < pattern_.size() && pattern_[end] != ']')
                    ++end;
                if (end >= pattern_.size()) {  // no closing bracket: a plain '['
                    if (text_[t] != '[')
                        return false;
                    ++p;
                } else {
                    if (!inClass(p + 1, end, text_[t]))
                        return false;
                    p = end + 1;
                }
            } else {
                if (fold(c) != fold(text_[t]))
                    return false;
                ++p;
            }
            ++t;
        }
        return t == text_.size();
    }

    bool inClass(size_t begin, size_t end, char32_t character) const
    {
        bool negated = pattern_[begin] == '^';
        if (negated)
            ++begin;
        char32_t c = fold(character);
        bool found = false;
        for (size_t i = begin; i < end; ++i) {
            if (i + 2 < end && pattern_[i + 1] == '-') {
                if (c >= fold(pattern_[i]) && c <= fold(pattern_[i + 2]))
                    found = true;
                i += 2;
            } else if (fold(pattern_[i]) == c) {
                found = true;
            }
        }
        return found != negated;
    }

    std::u32string pattern_;
    std::u32string text_;
    char32_t escape_;
};

// SQLite calls like(pattern, text[, escape]) for "text LIKE pattern".
void likeFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return sqlite3_result_null(context);
    std::string_view text = valueText(argv[1]);
    // SQL Server ignores trailing blanks of the value matched, never those of the pattern.
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    char32_t escape = 0xFFFFFFFF;
    if (argc == 3) {
        std::u32string escapeText = decode(valueText(argv[2]));
        if (escapeText.size() != 1)
            return resultError(context, "The escape character for LIKE must be one character.");
        escape = escapeText[0];
    }
    LikeMatcher matcher(decode(valueText(argv[0])), decode(text), escape);
    sqlite3_result_int(context, matcher.matches() ? 1 : 0);
}

// ---- functions of T-SQL -----------------------------------------------------------------

void lenFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    std::string_view text = valueText(argv[0]);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(characterCount(text)));
}

void serverPropertyFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    std::string_view property = valueText(argv[0]);
    std::string lowered(property);
    for (auto& c : lowered)
        c = static_cast<char>(foldCase(static_cast<unsigned char>(c)));
    if (lowered == "productversion")
        return sqlite3_result_text(context, ServerFunctions::productVersion, -1, SQLITE_STATIC);
    if (lowered == "edition")
        return sqlite3_result_text(context, "Embedded Edition", -1, SQLITE_STATIC);
    if (lowered == "productlevel")
        return sqlite3_result_text(context, "RTM", -1, SQLITE_STATIC);
    sqlite3_result_null(context);
}

void getDateFunction(sqlite3_context* context, int, sqlite3_value**)
{
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    DateTime moment{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                    local.tm_sec};
    resultText(context, moment.iso());
}

bool isNumericText(std::string_view text)
{
    text = trimBlanks(text);
    if (text.empty())
        return false;
    std::string copy(text);
    char* end = nullptr;
    std::strtod(copy.c_str(), &end);
    return end == copy.c_str() + copy.size() && copy.find_first_of("xXnN") == std::string::npos;
}

void isNumericFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return sqlite3_result_int(context, 1);
    sqlite3_result_int(context, type == SQLITE_TEXT && isNumericText(valueText(argv[0])) ? 1 : 0);
}

// ---- conversions into typed columns --------------------------------------------------------

const char* typeNameOf(sqlite3_value* value)
{
    return sqlite3_value_type(value) == SQLITE_TEXT ? "varchar" : "numeric";
}

// sb_text(value, length, fixed): a text column of `length` characters (-1: max); fixed pads.
void textConversion(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    std::string_view text = valueText(argv[0]);
    long long length = sqlite3_value_int64(argv[1]);
    bool fixed = sqlite3_value_int(argv[2]) != 0;
    if (length < 0 || (!fixed && text.size() <= static_cast<size_t>(length)))
        return sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    size_t characters = characterCount(text);
    size_t width = static_cast<size_t>(length);
    if (characters > width) {
        size_t cut = byteOffsetOfCharacter(text, width);
        if (text.find_first_not_of(' ', cut) != std::string_view::npos)
            return resultError(context, "String or binary data would be truncated.");
        return sqlite3_result_text(context, text.data(), static_cast<int>(cut), SQLITE_TRANSIENT);
    }
    if (!fixed || characters == width)
        return sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    std::string padded(text);
    padded.append(width - characters, ' ');
    resultText(context, padded);
}

bool fitsIntegerType(long long value, int bits)
{
    switch (bits) {
    case 8: return value >= 0 && value <= 255;
    case 16: return value >= -32768 && value <= 32767;
    case 32: return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
    default: return true;
    }
}

// sb_int(value, bits, typename)
void integerConversion(sqlite3_context* context, int, sqlite3_value** argv)
{
    int bits = sqlite3_value_int(argv[1]);
    std::string typeName(valueText(argv[2]));
    sqlite3_int64 result = 0;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_null(context);
    case SQLITE_INTEGER: result = sqlite3_value_int64(argv[0]); break;
    case SQLITE_FLOAT: {
        double value = std::trunc(sqlite3_value_double(argv[0]));
        if (value < -9.2e18 || value > 9.2e18)
            return resultError(context, "Arithmetic overflow error converting expression to data type " +
                                            typeName + ".");
        result = static_cast<sqlite3_int64>(value);
        break;
    }
    default: {
        std::string_view original = valueText(argv[0]);
        std::string_view text = trimBlanks(original);
        if (text.empty())
            return sqlite3_result_int(context, 0);
        size_t pos = (text[0] == '+' || text[0] == '-') ? 1 : 0;
        bool digits = pos < text.size();
        for (size_t i = pos; i < text.size(); ++i)
            digits = digits && text[i] >= '0' && text[i] <= '9';
        if (!digits)
            return resultError(context, "Conversion failed when converting the varchar value '" +
                                            std::string(original) + "' to data type " + typeName + ".");
        errno = 0;
        std::string copy(text);
        result = std::strtoll(copy.c_str(), nullptr, 10);
        if (errno == ERANGE || !fitsIntegerType(result, bits))
            return resultError(context, "The conversion of the varchar value '" + std::string(original) +
                                            "' overflowed an " + typeName + " column.");
    }
    }
    if (!fitsIntegerType(result, bits))
        return resultError(context, "Arithmetic overflow error converting expression to data type " + typeName +
                                        ".");
    sqlite3_result_int64(context, result);
}

std::optional<double> numberFromValue(sqlite3_value* value, bool& isEmpty)
{
    isEmpty = false;
    if (sqlite3_value_type(value) != SQLITE_TEXT && sqlite3_value_type(value) != SQLITE_BLOB)
        return sqlite3_value_double(value);
    std::string_view text = trimBlanks(valueText(value));
    if (text.empty()) {
        isEmpty = true;
        return 0.0;
    }
    if (!isNumericText(text))
        return std::nullopt;
    return std::strtod(std::string(text).c_str(), nullptr);
}

// sb_decimal(value, precision, scale)
void decimalConversion(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    int precision = sqlite3_value_int(argv[1]);
    int scale = sqlite3_value_int(argv[2]);
    bool empty = false;
    auto number = numberFromValue(argv[0], empty);
    if (!number)
        return resultError(context, std::string("Error converting data type ") + typeNameOf(argv[0]) +
                                        " to numeric.");
    double factor = std::pow(10.0, scale);
    double rounded = std::round(*number * factor) / factor;
    if (std::fabs(rounded) >= std::pow(10.0, precision - scale))
        return resultError(context, std::string("Arithmetic overflow error converting ") + typeNameOf(argv[0]) +
                                        " to data type numeric.");
    if (scale == 0)
        return sqlite3_result_int64(context, static_cast<sqlite3_int64>(rounded));
    sqlite3_result_double(context, rounded);
}

// sb_float(value)
void floatConversion(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    bool empty = false;
    auto number = numberFromValue(argv[0], empty);
    if (!number)
        return resultError(context, "Error converting data type varchar to float.");
    sqlite3_result_double(context, *number);
}

// sb_bit(value)
void bitConversion(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        std::string text(trimBlanks(valueText(argv[0])));
        for (auto& c : text)
            c = static_cast<char>(foldCase(static_cast<unsigned char>(c)));
        if (text == "true")
            return sqlite3_result_int(context, 1);
        if (text == "false")
            return sqlite3_result_int(context, 0);
    }
    bool empty = false;
    auto number = numberFromValue(argv[0], empty);
    if (!number)
        return resultError(context, "Conversion failed when converting the varchar value '" +
                                        std::string(valueText(argv[0])) + "' to data type bit.");
    sqlite3_result_int(context, *number != 0.0 ? 1 : 0);
}

// SQL Server counts numbers converted to datetime as days from 1900-01-01.
DateTime dateFromDayNumber(double days)
{
    long long whole = static_cast<long long>(std::floor(days));
    long long seconds = static_cast<long long>(std::llround((days - static_cast<double>(whole)) * 86400.0));
    // Civil-from-days (proleptic Gregorian), counted from 1970-01-01.
    long long z = whole - 25567 + 719468;  // 1900-01-01 is 25567 days before 1970-01-01
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return DateTime{year, month, day, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                    static_cast<int>(seconds % 60)};
}

std::optional<DateTime> dateTimeFromValue(sqlite3_value* value, int style)
{
    if (sqlite3_value_type(value) == SQLITE_INTEGER || sqlite3_value_type(value) == SQLITE_FLOAT)
        return dateFromDayNumber(sqlite3_value_double(value));
    std::string_view text = trimBlanks(valueText(value));
    if (text.empty())
        return DateTime{1900, 1, 1};
    if ((style == 103 || style == 105 || style == 3 || style == 5) && text.size() >= 10 &&
        (text[2] == '/' || text[2] == '-' || text[2] == '.')) {
        // Day first: swap the two leading numbers and read it month first.
        std::string swapped(text);
        swapped.replace(0, 5, std::string(text.substr(3, 2)) + text[2] + std::string(text.substr(0, 2)));
        return DateTime::parse(swapped);
    }
    return DateTime::parse(text);
}

// sb_datetime(value)
void dateTimeConversion(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    auto moment = dateTimeFromValue(argv[0], 0);
    if (!moment || !moment->valid())
        return resultError(context, "Conversion failed when converting date and/or time from character string.");
    resultText(context, moment->iso());
}

std::string formatDate(const DateTime& d, int style)
{
    char buffer[64];
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    switch (style) {
    case 101: std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", d.month, d.day, d.year); break;
    case 103: std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", d.day, d.month, d.year); break;
    case 104: std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", d.day, d.month, d.year); break;
    case 105: std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", d.day, d.month, d.year); break;
    case 110: std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", d.month, d.day, d.year); break;
    case 111: std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", d.year, d.month, d.day); break;
    case 112: std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", d.year, d.month, d.day); break;
    case 23: std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day); break;
    case 108: std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", d.hour, d.minute, d.second); break;
    case 120:
    case 121: return d.iso();
    default: {
        int hour = d.hour % 12 == 0 ? 12 : d.hour % 12;
        std::snprintf(buffer, sizeof buffer, "%s %2d %04d %2d:%02d%s", months[d.month - 1], d.day, d.year, hour,
                      d.minute, d.hour < 12 ? "AM" : "PM");
    }
    }
    return buffer;
}

bool looksLikeStoredDateTime(std::string_view text)
{
    // The form the server stores datetime values in: "yyyy-mm-dd hh:mm:ss".
    return text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == ' ' && text[13] == ':';
}

// sb_convert('type', value, style): CONVERT(type, value, style).
void convertFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    auto type = ColumnType::fromDeclaration(valueText(argv[0]));
    if (!type)
        return resultError(context, "Type " + std::string(valueText(argv[0])) + " is not a defined system type.");
    int style = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
    sqlite3_value* value = argv[1];
    switch (type->kind()) {
    case ColumnType::Kind::Text: {
        std::string text(valueText(value));
        if (looksLikeStoredDateTime(text))
            if (auto moment = DateTime::parse(text))
                text = formatDate(*moment, style);
        // CONVERT to a shorter text cuts silently.
        if (type->length() >= 0)
            text.resize(std::min(text.size(), byteOffsetOfCharacter(text, static_cast<size_t>(type->length()))));
        if (type->fixedWidth() && characterCount(text) < static_cast<size_t>(type->length()))
            text.append(static_cast<size_t>(type->length()) - characterCount(text), ' ');
        return resultText(context, text);
    }
    case ColumnType::Kind::DateTime: {
        auto moment = dateTimeFromValue(value, style);
        if (!moment || !moment->valid())
            return resultError(context,
                               "Conversion failed when converting date and/or time from character string.");
        return resultText(context, moment->iso());
    }
    default: break;
    }
    // Numbers: the same rules as storing into a column of the type.
    bool empty = false;
    auto number = numberFromValue(value, empty);
    if (!number)
        return resultError(context, "Conversion failed when converting the varchar value '" +
                                        std::string(valueText(value)) + "' to data type " + type->name() + ".");
    if (type->kind() == ColumnType::Kind::Integer || type->kind() == ColumnType::Kind::Bit)
        return sqlite3_result_int64(context, static_cast<sqlite3_int64>(std::trunc(*number)));
    sqlite3_result_double(context, *number);
}

std::optional<ColumnType> declaredType(sqlite3_value* declaration)
{
    std::string text(valueText(declaration));
    for (auto& c : text)
        c = static_cast<char>(foldCase(static_cast<unsigned char>(c)));
    return ColumnType::fromDeclaration(text);
}

// sb_data_type(declared type): INFORMATION_SCHEMA.COLUMNS.DATA_TYPE
void dataTypeFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto type = declaredType(argv[0]);
    if (!type)
        return sqlite3_result_null(context);
    resultText(context, type->name());
}

// sb_max_length(declared type): INFORMATION_SCHEMA.COLUMNS.CHARACTER_MAXIMUM_LENGTH
void maxLengthFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto type = declaredType(argv[0]);
    if (!type || type->kind() != ColumnType::Kind::Text)
        return sqlite3_result_null(context);
    sqlite3_result_int(context, type->length());
}

void registerFunction(sqlite3* handle, const char* name, int arguments,
                      void (*function)(sqlite3_context*, int, sqlite3_value**), bool deterministic = true)
{
    int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(handle, name, arguments, flags, nullptr, function, nullptr, nullptr, nullptr);
}

}  // namespace

void ServerFunctions::registerOn(sqlite3* handle)
{
    sqlite3_create_collation_v2(handle, collation, SQLITE_UTF8, nullptr, compareServerText, nullptr);
    registerFunction(handle, "like", 2, likeFunction);
    registerFunction(handle, "like", 3, likeFunction);
    registerFunction(handle, "len", 1, lenFunction);
    registerFunction(handle, "serverproperty", 1, serverPropertyFunction);
    registerFunction(handle, "getdate", 0, getDateFunction, false);
    registerFunction(handle, "isnumeric", 1, isNumericFunction);
    registerFunction(handle, "sb_convert", 2, convertFunction);
    registerFunction(handle, "sb_convert", 3, convertFunction);
    registerFunction(handle, "sb_data_type", 1, dataTypeFunction);
    registerFunction(handle, "sb_max_length", 1, maxLengthFunction);
    registerFunction(handle, "sb_text", 3, textConversion);
    registerFunction(handle, "sb_int", 3, integerConversion);
    registerFunction(handle, "sb_decimal", 3, decimalConversion);
    registerFunction(handle, "sb_float", 1, floatConversion);
    registerFunction(handle, "sb_bit", 1, bitConversion);
    registerFunction(handle, "sb_datetime", 1, dateTimeConversion);
}

}  // namespace pensora::sql
