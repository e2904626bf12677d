#include "workbook/Cell.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace pensora::workbook {

static_assert(sizeof(Cell) <= 40, "a cell is its value and the variant's index, no more");

const char* typeName(CellType type)
{
    switch (type) {
    case CellType::Empty: return "empty";
    case CellType::Number: return "number";
    case CellType::Text: return "text";
    case CellType::Date: return "date";
    case CellType::DateTime: return "datetime";
    case CellType::Boolean: return "boolean";
    }
    return "unknown";
}

Cell Cell::number(double value)
{
    Cell cell;
    // No spreadsheet stores an infinity or a NaN; a file that claims one is damaged there.
    if (!std::isfinite(value))
        return cell;
    if (value == 0.0)
        value = 0.0;  // no "-0"
    cell.value_.emplace<alternativeOf(CellType::Number)>(value);
    return cell;
}

Cell Cell::text(std::string value)
{
    Cell cell;
    cell.value_.emplace<alternativeOf(CellType::Text)>(std::move(value));
    return cell;
}

Cell Cell::date(sql::DateTime value)
{
    Cell cell;
    value.hour = value.minute = value.second = 0;
    cell.value_.emplace<alternativeOf(CellType::Date)>(value);
    return cell;
}

Cell Cell::dateTime(sql::DateTime value)
{
    Cell cell;
    cell.value_.emplace<alternativeOf(CellType::DateTime)>(value);
    return cell;
}

Cell Cell::boolean(bool value)
{
    Cell cell;
    cell.value_.emplace<alternativeOf(CellType::Boolean)>(value);
    return cell;
}

std::string Cell::toText() const
{
    switch (type()) {
    case CellType::Empty: return {};
    case CellType::Number: {
        double number = asNumber();
        if (number == std::floor(number) && std::fabs(number) < 1e21) {
            char digits[32];
            // Below 2^53 a whole number is exact as an integer, and printed without printf, which
            // costs a sheet of numbers more than reading it does.
            if (std::fabs(number) < 9007199254740992.0)
                return std::string(digits, std::to_chars(digits, digits + sizeof digits, static_cast<long long>(number)).ptr);
            std::snprintf(digits, sizeof digits, "%.0f", number);
            return digits;
        }
        return sql::shortestDecimal(number);
    }
    case CellType::Text: return asText();
    case CellType::Date:
    case CellType::DateTime: return asDateTime().shortDate();
    case CellType::Boolean: return asBoolean() ? "1" : "0";
    }
    return {};
}

}  // namespace pensora::workbook
