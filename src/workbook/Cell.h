#pragma once

#include "sql/Value.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pensora::workbook {

enum class CellType : std::uint8_t { Empty, Number, Text, Date, DateTime, Boolean };

const char* typeName(CellType type);

// One cell of a sheet as the spreadsheet holds it: empty, a number, a text, a date (a date
// format without a time of day), a date-time (a format with a time of day; a time alone is a
// date-time on 30/12/1899, the day spreadsheets count from) or a boolean.
//
// A sheet holds a million cells, so a cell is kept in 24 bytes: a text of up to 22 bytes (most
// of a sheet's) lies in the cell itself, a longer one in a heap block of its own size.
class alignas(8) Cell {
public:
    Cell() = default;
    Cell(const Cell& other) { copyFrom(other); }
    Cell(Cell&& other) noexcept : shortSize_(other.shortSize_), type_(other.type_)
    {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.shortSize_ = 0;  // the heap block, if any, is this cell's now
    }
    Cell& operator=(const Cell& other);
    Cell& operator=(Cell&& other) noexcept;
    ~Cell() { release(); }

    static Cell number(double value);
    static Cell text(std::string_view value);
    // Of a valid date (DateTime::valid).
    static Cell date(sql::DateTime value);
    static Cell dateTime(sql::DateTime value);
    static Cell boolean(bool value);

    CellType type() const { return type_; }
    bool isEmpty() const { return type_ == CellType::Empty; }

    // The stored value; each is meaningful only for its own type. Inline: a sheet's every cell
    // is looked at several times on its way in.
    double asNumber() const { return type_ == CellType::Number ? load<double>(0) : 0.0; }
    std::string_view asText() const
    {
        if (type_ != CellType::Text)
            return {};
        if (shortSize_ != longText)
            return {bytes_, shortSize_};
        return {load<const char*>(0), load<size_t>(sizeof(char*))};
    }
    // The heap block a long text takes beyond the cell; none for any other cell.
    size_t heapBytes() const { return shortSize_ == longText ? load<size_t>(sizeof(char*)) : 0; }
    sql::DateTime asDateTime() const;
    bool asBoolean() const { return type_ == CellType::Boolean && bytes_[0] != 0; }

    // The one conversion of a cell to text that every caller uses: empty as "", an integral
    // number without decimal point or exponent ("123456789"), other numbers in their shortest
    // exact form ("0.1"), dates as the program's short date ("dd/mm/yyyy", the time following
    // when it is not midnight), booleans as "1" and "0" (as the server turns a bit into text),
    // text as it stands.
    std::string toText() const;

    friend bool operator==(const Cell& a, const Cell& b);

private:
    static constexpr size_t shortCapacity = 22;
    static constexpr std::uint8_t longText = 0xFF;  // shortSize_ of a text on the heap; 0 for other types

    char bytes_[shortCapacity]{};
    std::uint8_t shortSize_ = 0;
    CellType type_ = CellType::Empty;

    template <typename T>
    T load(size_t at) const
    {
        T value;
        std::memcpy(&value, bytes_ + at, sizeof value);
        return value;
    }
    template <typename T>
    void store(size_t at, T value)
    {
        std::memcpy(bytes_ + at, &value, sizeof value);
    }
    void copyFrom(const Cell& other);
    // One byte tells a text on the heap, so that a cell just moved from is judged by the byte
    // the move wrote: reading it together with its neighbours would wait for the write to land.
    void release() noexcept
    {
        if (shortSize_ == longText)
            delete[] load<char*>(0);
    }
};

}  // namespace pensora::workbook
