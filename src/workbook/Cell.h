#pragma once

#include "sql/Value.h"

#include <string>
#include <variant>

namespace pensora::workbook {

enum class CellType { Empty, Number, Text, Date, DateTime, Boolean };

const char* typeName(CellType type);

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

    CellType type() const { return type_; }
    bool isEmpty() const { return type_ == CellType::Empty; }

    // The stored value; each is meaningful only for its own type.
    double asNumber() const;
    const std::string& asText() const;
    const sql::DateTime& asDateTime() const;
    bool asBoolean() const;

    // The one conversion of a cell to text that every caller uses: empty as "", an integral
    // number without decimal point or exponent ("123456789"), other numbers in their shortest
    // exact form ("0.1"), dates as the program's short date ("dd/mm/yyyy", the time following
    // when it is not midnight), booleans as "1" and "0" (as the server turns a bit into text),
    // text as it stands.
    std::string toText() const;

    friend bool operator==(const Cell&, const Cell&) = default;

private:
    CellType type_ = CellType::Empty;
    std::variant<std::monostate, double, std::string, sql::DateTime, bool> value_;
};

}  // namespace pensora::workbook
