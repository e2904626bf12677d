#include "nodal/RowRules.h"

#include "sql/Utf8.h"

#include <cstdio>

namespace pensora::nodal::RowRules {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One to maxDigits digits at text[position], moved past; -1 when there are none or too many.
int number(std::string_view text, size_t& position, size_t maxDigits)
{
    size_t start = position;
    int value = 0;
    while (position < text.size() && isDigit(text[position]) && position - start < maxDigits)
        value = value * 10 + (text[position++] - '0');
    return position == start ? -1 : value;
}

}  // namespace

bool present(const std::optional<std::string>& value) { return value && !sql::trimmedView(*value).empty(); }

bool isWholeNumber(std::string_view value)
{
    value = sql::trimmedView(value);
    if (value.empty())
        return false;
    for (char c : value)
        if (!isDigit(c))
            return false;
    return true;
}

std::optional<sql::DateTime> sheetDate(std::string_view value)
{
    value = sql::trimmedView(value);
    size_t at = 0;
    int day = number(value, at, 2);
    if (day < 0 || at >= value.size() || value[at++] != '/')
        return std::nullopt;
    int month = number(value, at, 2);
    if (month < 0 || at >= value.size() || value[at++] != '/')
        return std::nullopt;
    size_t yearStart = at;
    int year = number(value, at, 4);
    if (year < 0 || at - yearStart != 4 || at != value.size())
        return std::nullopt;
    sql::DateTime date{year, month, day, 0, 0, 0};
    if (!date.valid())
        return std::nullopt;
    return date;
}

size_t length(std::string_view value) { return sql::utf8Length(sql::trimmedView(value)); }

bool isPaymentMode(std::string_view value)
{
    if (!isWholeNumber(value))
        return false;
    value = sql::trimmedView(value);
    size_t firstSignificant = value.find_first_not_of('0');
    std::string_view digits = firstSignificant == std::string_view::npos ? "0" : value.substr(firstSignificant);
    return digits == "4" || digits == "5";
}

std::string serverDate(const sql::DateTime& date)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
    return text;
}

std::string dayFirst(const sql::DateTime& date)
{
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.day, date.month, date.year);
    return text;
}

std::string stripSpecialCharacters(std::string_view text)
{
    std::string out;
    bool blankPending = false;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            blankPending = !out.empty();
            continue;
        }
        if (!isLetter(c) && !isDigit(c))
            continue;
        if (blankPending)
            out += ' ';
        blankPending = false;
        out += c;
    }
    return out;
}

}  // namespace pensora::nodal::RowRules
