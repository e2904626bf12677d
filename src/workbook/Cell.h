#pragma once

#include "sql/Value.h"

#include <string>
#include <variant>

namespace pensora::workbook {

enum class CellType { Empty, Number, Text, Date, DateTime, Boolean };

const char* typeName(CellType type);

// Where a cell of this type keeps its value among the alternatives of its variant.
constexpr size_t alternativeOf(CellType type) { return static_cast<size_t>(type); }

// One cell of a sheet as the spreadsheet holds it: empty, a number, a text, a date (a date
// format without a time of day), a date-time (a format with a time of day; a time alone is a
// date-time on 30/12/1899, the day spreadsheets count from) or a boolean.
class Cell {
public:
    Cell() = default;
    static Cell number(double value);
    static Cell text(std::string value);
    static Cell date(sql::DateTime value);
    static Cell dateTime(sql::DateTime value);
    static Cell boolean(bool value);

    CellType type() const { return static_cast<CellType>(value_.index()); }
    bool isEmpty() const { return type() == CellType::Empty; }

    // The stored value; each is meaningful only for its own type. Inline: a sheet's every cell
    // is looked at several times on its way in.
    double asNumber() const
    {
        const double* number = std::get_if<alternativeOf(CellType::Number)>(&value_);
        return number ? *number : 0.0;
    }
    const std::string& asText() const
    {
        static const std::string none;
        const std::string* text = std::get_if<alternativeOf(CellType::Text)>(&value_);
        return text ? *text : none;
    }
    const sql::DateTime& asDateTime() const
    {
        static const sql::DateTime none;
        const sql::DateTime* date = std::get_if<alternativeOf(CellType::Date)>(&value_);
        if (!date)
            date = std::get_if<alternativeOf(CellType::DateTime)>(&value_);
        return date ? *date : none;
    }
    bool asBoolean() const
    {
        const bool* flag = std::get_if<alternativeOf(CellType::Boolean)>(&value_);
        return flag && *flag;
    }

    // The one conversion of a cell to text that every caller uses: empty as "", an integral
    // number without decimal point or exponent ("123456789"), other numbers in their shortest
    // exact form ("0.1"), dates as the program's short date ("dd/mm/yyyy", the time following
    // when it is not midnight), booleans as "1" and "0" (as the server turns a bit into text),
    // text as it stands.
    std::string toText() const;

    friend bool operator==(const Cell&, const Cell&) = default;

private:
    // One alternative for each type, in CellType's order, so that the type takes no room of its
    // own: a sheet holds a million cells.
    std::variant<std::monostate, double, std::string, sql::DateTime, sql::DateTime, bool> value_;
};

}  // namespace pensora::workbook
