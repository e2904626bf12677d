#include "workbook/Cell.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace pensora::workbook {

static_assert(sizeof(Cell) == 24, "a cell is its value, the length of a short text and its type, no more");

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

Cell& Cell::operator=(const Cell& other)
{
    if (this != &other) {
        Cell copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Cell& Cell::operator=(Cell&& other) noexcept
{
    if (this != &other) {
        release();
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        shortSize_ = other.shortSize_;
        type_ = other.type_;
        other.shortSize_ = 0;
    }
    return *this;
}

void Cell::copyFrom(const Cell& other)
{
    if (other.heapBytes() != 0) {
        *this = text(other.asText());
        return;
    }
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    shortSize_ = other.shortSize_;
    type_ = other.type_;
}

Cell Cell::number(double value)
{
    Cell cell;
    // No spreadsheet stores an infinity or a NaN; a file that claims one is damaged there.
    if (!std::isfinite(value))
        return cell;
    if (value == 0.0)
        value = 0.0;  // no "-0"
    cell.type_ = CellType::Number;
    cell.store(0, value);
    return cell;
}

Cell Cell::text(std::string_view value)
{
    Cell cell;
    cell.type_ = CellType::Text;
    if (value.size() <= shortCapacity) {
        if (!value.empty())
            std::memcpy(cell.bytes_, value.data(), value.size());
        cell.shortSize_ = static_cast<std::uint8_t>(value.size());
        return cell;
    }
    char* heap = new char[value.size()];
    std::memcpy(heap, value.data(), value.size());
    cell.shortSize_ = longText;
    cell.store(0, heap);
    cell.store(sizeof heap, value.size());
    return cell;
}

// A date's parts in seven bytes: the year in two, each other part in one.
Cell Cell::date(sql::DateTime value)
{
    value.hour = value.minute = value.second = 0;
    Cell cell = dateTime(value);
    cell.type_ = CellType::Date;
    return cell;
}

Cell Cell::dateTime(sql::DateTime value)
{
    Cell cell;
    cell.type_ = CellType::DateTime;
    cell.store(0, static_cast<std::int16_t>(value.year));
    const int parts[5] = {value.month, value.day, value.hour, value.minute, value.second};
    for (size_t i = 0; i < 5; ++i)
        cell.bytes_[2 + i] = static_cast<char>(parts[i]);
    return cell;
}

Cell Cell::boolean(bool value)
{
    Cell cell;
    cell.type_ = CellType::Boolean;
    cell.bytes_[0] = value ? 1 : 0;
    return cell;
}

sql::DateTime Cell::asDateTime() const
{
    if (type_ != CellType::Date && type_ != CellType::DateTime)
        return {};
    auto part = [this](size_t at) { return static_cast<int>(static_cast<unsigned char>(bytes_[at])); };
    return {load<std::int16_t>(0), part(2), part(3), part(4), part(5), part(6)};
}

bool operator==(const Cell& a, const Cell& b)
{
    if (a.type_ != b.type_)
        return false;
    switch (a.type_) {
    case CellType::Empty: return true;
    case CellType::Number: return a.asNumber() == b.asNumber();
    case CellType::Text: return a.asText() == b.asText();
    case CellType::Date:
    case CellType::DateTime: return a.asDateTime() == b.asDateTime();
    case CellType::Boolean: return a.asBoolean() == b.asBoolean();
    }
    return false;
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
    case CellType::Text: return std::string(asText());
    case CellType::Date:
    case CellType::DateTime: return asDateTime().shortDate();
    case CellType::Boolean: return asBoolean() ? "1" : "0";
    }
    return {};
}

}  // namespace pensora::workbook
