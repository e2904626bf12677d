#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace pensora::sql {

// A calendar date with a time of day, as SQL Server's datetime holds it (to the second).
struct DateTime {
    int year = 1900;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool hasTime() const { return hour != 0 || minute != 0 || second != 0; }
    // "yyyy-mm-dd hh:mm:ss", the form the servers store and accept.
    std::string iso() const;
    // "dd/mm/yyyy", the program's short date; the time follows only when it is not midnight.
    std::string shortDate() const;
    // Reads "yyyy-mm-dd", "yyyy-mm-dd hh:mm[:ss[.fff]]" (also with a 'T'), "mm/dd/yyyy" and
    // "dd/mm/yyyy" when the first number cannot be a month. Empty when the text is no valid date.
    static std::optional<DateTime> parse(std::string_view text);
    bool valid() const;

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

enum class ValueType { Null, Integer, Decimal, Text, DateTime };

const char* typeName(ValueType type);

// One value of a result set or of a statement: null, integer, decimal, text or date-time.
class Value {
public:
    Value() = default;
    Value(std::int64_t integer) : data_(integer) {}
    Value(int integer) : data_(static_cast<std::int64_t>(integer)) {}
    Value(double decimal) : data_(decimal) {}
    Value(std::string text) : data_(std::move(text)) {}
    Value(const char* text) : data_(std::string(text)) {}
    Value(DateTime dateTime) : data_(dateTime) {}

    ValueType type() const { return static_cast<ValueType>(data_.index()); }
    bool isNull() const { return type() == ValueType::Null; }

    // The value as the program shows it: null as "", integers as plain digits, decimals in their
    // shortest exact form, text as stored (trailing blanks of fixed-width columns kept), dates
    // as the short date.
    std::string toText() const;
    // toText() without leading and trailing blanks; what most callers compare and display.
    std::string toTrimmedText() const;
    // The value as a number; text is read as a number when it is one. Empty otherwise.
    std::optional<std::int64_t> toInteger() const;
    std::optional<double> toDouble() const;
    std::optional<DateTime> toDateTime() const;

    const std::string* textIf() const { return std::get_if<std::string>(&data_); }
    // Makes the value this text, reusing the room of the text it held: a result set reads every
    // row into the same values.
    void assignText(std::string_view text);

    friend bool operator==(const Value&, const Value&) = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string, DateTime> data_;
};

// The shortest text that reads back as exactly the same double ("0.1", "123456789", "1e+20").
std::string shortestDecimal(double value);

// The text without leading and trailing blanks, tabs and line breaks.
std::string_view trimmedView(std::string_view text);
std::string trimmed(std::string_view text);

}  // namespace pensora::sql
