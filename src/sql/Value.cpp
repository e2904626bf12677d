/*
 * Reads and formats SQL Server style date-times and turns a Value into text, an integer, a double
 * or a date. DateTime::parse trims its input, reads the date with readNumber, reads an optional
 * time with readTime, and only then range-checks everything with valid(). Value holds a variant
 * whose alternative index is cast straight to ValueType, so the variant's alternatives and the
 * enum must stay in the same order for type() and each switch here to hold. Text is trimmed before
 * it is read as a number or a date.
 */
#include "sql/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace pensora::sql {

namespace {

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // days[month - 1] needs a month from 1 to 12; valid() checks the month before it calls this.
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// Reads an unsigned number of 1 to maxDigits digits at pos; advances pos.
std::optional<int> readNumber(std::string_view text, size_t& pos, size_t maxDigits)
{
    // Reads at most maxDigits digits, so a four-digit read of "20240" gives 2024 and leaves pos on
    // the final '0'; four digits cannot overflow an int.
    size_t start = pos;
    int value = 0;
    while (pos < text.size() && pos - start < maxDigits && text[pos] >= '0' && text[pos] <= '9')
        value = value * 10 + (text[pos++] - '0');
    if (pos == start)
        return std::nullopt;
    return value;
}

// Reads hh:mm with optional :ss and a fraction; it checks no ranges, which valid() does later, and
// writes into out only on success.
bool readTime(std::string_view text, size_t& pos, DateTime& out)
{
    auto hour = readNumber(text, pos, 2);
    if (!hour || pos >= text.size() || text[pos] != ':')
        return false;
    ++pos;
    auto minute = readNumber(text, pos, 2);
    if (!minute)
        return false;
    int second = 0;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        auto s = readNumber(text, pos, 2);
        if (!s)
            return false;
        second = *s;
        // Fraction digits of any count are skipped rather than rounded, so "10:00:59.999" keeps
        // second 59.
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
                ++pos;
        }
    }
    out.hour = *hour;
    out.minute = *minute;
    out.second = second;
    return true;
}

}  // namespace

bool DateTime::valid() const
{
    // The month must be checked before daysInMonth, which indexes its table by month; the && chain
    // stops first on a bad month.
    return year >= 1753 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month) && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 &&
           second >= 0 && second < 60;
}

std::string DateTime::iso() const
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                  second);
    return buffer;
}

std::string DateTime::shortDate() const
{
    char buffer[32];
    if (hasTime())
        std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", day, month, year, hour, minute,
                      second);
    else
        std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", day, month, year);
    return buffer;
}

std::optional<DateTime> DateTime::parse(std::string_view text)
{
    // t views clean, which lives until the function returns.
    std::string clean = trimmed(text);
    std::string_view t = clean;
    size_t pos = 0;
    DateTime out;
    // The number of digits read picks the form: four means year first, one or two means month or
    // day first, and three matches neither branch and returns empty.
    auto first = readNumber(t, pos, 4);
    if (!first || pos >= t.size())
        return std::nullopt;
    char separator = t[pos];
    // Both separators must be the same: "2024-03-05" reads as year 2024, month 3, day 5, but
    // "2024-03/05" is refused.
    if (pos == 4 && (separator == '-' || separator == '/')) {  // yyyy-mm-dd
        ++pos;
        auto month = readNumber(t, pos, 2);
        if (!month || pos >= t.size() || t[pos] != separator)
            return std::nullopt;
        ++pos;
        auto day = readNumber(t, pos, 2);
        if (!day)
            return std::nullopt;
        out.year = *first;
        out.month = *month;
        out.day = *day;
    } else if (pos <= 2 && (separator == '/' || separator == '-' || separator == '.')) {
        ++pos;
        auto second = readNumber(t, pos, 2);
        if (!second || pos >= t.size() || t[pos] != separator)
            return std::nullopt;
        ++pos;
        // The year must have exactly four digits, so "1/2/24" is refused.
        size_t yearStart = pos;
        auto year = readNumber(t, pos, 4);
        if (!year || pos - yearStart != 4)
            return std::nullopt;
        out.year = *year;
        // SQL Server's default reads month first; a first number above 12 can only be a day.
        bool dayFirst = *first > 12;
        // "13/02/2024" gives day 13 and month 2; "02/13/2024" and "05/06/2024" read month first
        // (February 13th, May 6th).
        out.month = dayFirst ? *second : *first;
        out.day = dayFirst ? *first : *second;
    } else {
        return std::nullopt;
    }
    // After the date only blanks or 'T' may follow, then a time that must use up the rest, e.g.
    // "2024-03-05T10:30".
    if (pos < t.size()) {
        if (t[pos] != ' ' && t[pos] != 'T')
            return std::nullopt;
        while (pos < t.size() && (t[pos] == ' ' || t[pos] == 'T'))
            ++pos;
        if (!readTime(t, pos, out) || pos != t.size())
            return std::nullopt;
    }
    // Impossible dates such as 2023-02-29, or years before 1753, are refused only here.
    if (!out.valid())
        return std::nullopt;
    return out;
}

const char* typeName(ValueType type)
{
    switch (type) {
    case ValueType::Null: return "null";
    case ValueType::Integer: return "integer";
    case ValueType::Decimal: return "decimal";
    case ValueType::Text: return "text";
    case ValueType::DateTime: return "datetime";
    }
    return "unknown";
}

std::string shortestDecimal(double value)
{
    // Whole values below 1e15 print as plain digits, so 1e14 gives "100000000000000"; everything
    // else takes to_chars' shortest round-trip form, e.g. 1e20 gives "1e+20".
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        return buffer;
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void Value::assignText(std::string_view text)
{
    // Assigning into the string it already holds keeps that string's buffer; any other alternative
    // is replaced by a new string.
    if (auto* held = std::get_if<std::string>(&data_))
        held->assign(text);
    else
        data_.emplace<std::string>(text);
}

std::string_view trimmedView(std::string_view text)
{
    // The result views the caller's text, so that text must outlive it; text made only of blanks
    // gives an empty view.
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

std::string trimmed(std::string_view text) { return std::string(trimmedView(text)); }

std::string Value::toText() const
{
    switch (type()) {
    // Null and empty text both come out as "".
    case ValueType::Null: return {};
    case ValueType::Integer: return std::to_string(std::get<std::int64_t>(data_));
    case ValueType::Decimal: return shortestDecimal(std::get<double>(data_));
    case ValueType::Text: return std::get<std::string>(data_);
    case ValueType::DateTime: return std::get<DateTime>(data_).shortDate();
    }
    return {};
}

std::string Value::toTrimmedText() const { return trimmed(toText()); }

std::optional<std::int64_t> Value::toInteger() const
{
    switch (type()) {
    case ValueType::Integer: return std::get<std::int64_t>(data_);
    case ValueType::Decimal: {
        double d = std::get<double>(data_);
        // Only whole decimals within about ±9.2e18, just inside the int64 range, are cast: 2.5
        // gives empty, 3.0 gives 3.
        if (d != std::floor(d) || std::fabs(d) > 9.2e18)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    case ValueType::Text: {
        std::string t = trimmed(std::get<std::string>(data_));
        std::int64_t out = 0;
        // from_chars takes no leading '+', so one is stepped over; the number must then fill the
        // whole trimmed text, so "12abc" or an out-of-range value gives empty.
        const char* begin = t.data() + (t.size() > 0 && t[0] == '+' ? 1 : 0);
        auto result = std::from_chars(begin, t.data() + t.size(), out);
        if (t.empty() || result.ec != std::errc() || result.ptr != t.data() + t.size())
            return std::nullopt;
        return out;
    }
    default: return std::nullopt;
    }
}

std::optional<double> Value::toDouble() const
{
    switch (type()) {
    case ValueType::Integer: return static_cast<double>(std::get<std::int64_t>(data_));
    case ValueType::Decimal: return std::get<double>(data_);
    case ValueType::Text: {
        std::string t = trimmed(std::get<std::string>(data_));
        double out = 0;
        auto result = std::from_chars(t.data(), t.data() + t.size(), out);
        if (t.empty() || result.ec != std::errc() || result.ptr != t.data() + t.size())
            return std::nullopt;
        return out;
    }
    default: return std::nullopt;
    }
}

std::optional<DateTime> Value::toDateTime() const
{
    if (type() == ValueType::DateTime)
        return std::get<DateTime>(data_);
    // Text goes through DateTime::parse; integers and decimals give no date.
    if (type() == ValueType::Text)
        return DateTime::parse(std::get<std::string>(data_));
    return std::nullopt;
}

}  // namespace pensora::sql
