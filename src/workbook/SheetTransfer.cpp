#include "workbook/SheetTransfer.h"

#include <cstdint>
#include <cstring>

namespace pensora::workbook {

namespace {

using Kind = WorkbookError::Kind;

class Writer {
public:
    void byte(std::uint8_t value) { out_ += static_cast<char>(value); }
    void number(std::uint64_t value) { out_.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void real(double value) { out_.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void text(std::string_view value)
    {
        number(value.size());
        out_ += value;
    }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

[[noreturn]] void garbled() { throw WorkbookError(Kind::Damaged, "its reader gave a result that makes no sense"); }

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    std::uint8_t byte()
    {
        need(1);
        return static_cast<std::uint8_t>(bytes_[position_++]);
    }
    std::uint64_t number()
    {
        std::uint64_t value;
        need(sizeof value);
        std::memcpy(&value, bytes_.data() + position_, sizeof value);
        position_ += sizeof value;
        return value;
    }
    double real()
    {
        double value;
        need(sizeof value);
        std::memcpy(&value, bytes_.data() + position_, sizeof value);
        position_ += sizeof value;
        return value;
    }
    std::string text()
    {
        std::uint64_t size = number();
        need(size);
        std::string value(bytes_.substr(position_, size));
        position_ += size;
        return value;
    }
    // A count of items that each take at least one byte can never exceed the bytes left.
    std::uint64_t count()
    {
        std::uint64_t value = number();
        if (value > bytes_.size() - position_)
            garbled();
        return value;
    }
    bool atEnd() const { return position_ == bytes_.size(); }

private:
    std::string_view bytes_;
    size_t position_ = 0;
    void need(std::uint64_t size) const
    {
        if (size > bytes_.size() - position_)
            garbled();
    }
};

enum Tag : std::uint8_t { SheetTag = 'S', NamesTag = 'N', ErrorTag = 'E' };

void writeCell(Writer& out, const Cell& cell)
{
    out.byte(static_cast<std::uint8_t>(cell.type()));
    switch (cell.type()) {
    case CellType::Empty: break;
    case CellType::Number: out.real(cell.asNumber()); break;
    case CellType::Text: out.text(cell.asText()); break;
    case CellType::Date:
    case CellType::DateTime: {
        const auto& d = cell.asDateTime();
        for (int part : {d.year, d.month, d.day, d.hour, d.minute, d.second})
            out.number(static_cast<std::uint64_t>(part));
        break;
    }
    case CellType::Boolean: out.byte(cell.asBoolean() ? 1 : 0); break;
    }
}

Cell readDate(Reader& in, bool withTime)
{
    int parts[6];
    for (int& part : parts) {
        std::uint64_t value = in.number();
        if (value > 9999)
            garbled();
        part = static_cast<int>(value);
    }
    sql::DateTime date{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]};
    if (!date.valid())
        garbled();
    return withTime ? Cell::dateTime(date) : Cell::date(date);
}

Cell readCell(Reader& in)
{
    auto type = static_cast<CellType>(in.byte());
    switch (type) {
    case CellType::Empty: return Cell();
    case CellType::Number: return Cell::number(in.real());
    case CellType::Text: return Cell::text(in.text());
    case CellType::Date:
    case CellType::DateTime: return readDate(in, type == CellType::DateTime);
    case CellType::Boolean: return Cell::boolean(in.byte() != 0);
    }
    garbled();
}

void throwIfError(Reader& in, std::uint8_t tag)
{
    if (tag != ErrorTag)
        return;
    std::uint8_t kind = in.byte();
    std::string detail = in.text();
    if (kind > static_cast<std::uint8_t>(Kind::NoSuchSheet))
        garbled();
    throw WorkbookError(static_cast<Kind>(kind), detail);
}

}  // namespace

std::string SheetTransfer::encode(const Sheet& sheet)
{
    Writer out;
    out.byte(SheetTag);
    out.text(sheet.name);
    out.number(sheet.width);
    out.number(sheet.headings.size());
    for (const auto& heading : sheet.headings)
        out.text(heading);
    out.number(sheet.rows.size());
    for (const auto& row : sheet.rows) {
        out.number(row.size());
        for (const auto& cell : row.cells())
            writeCell(out, cell);
    }
    return out.take();
}

std::string SheetTransfer::encode(const std::vector<std::string>& sheetNames)
{
    Writer out;
    out.byte(NamesTag);
    out.number(sheetNames.size());
    for (const auto& name : sheetNames)
        out.text(name);
    return out.take();
}

std::string SheetTransfer::encode(const WorkbookError& error)
{
    Writer out;
    out.byte(ErrorTag);
    out.byte(static_cast<std::uint8_t>(error.kind()));
    out.text(error.what());
    return out.take();
}

Sheet SheetTransfer::decodeSheet(std::string_view bytes)
{
    Reader in(bytes);
    std::uint8_t tag = in.byte();
    throwIfError(in, tag);
    if (tag != SheetTag)
        garbled();
    Sheet sheet;
    sheet.name = in.text();
    sheet.width = static_cast<size_t>(in.number());
    std::uint64_t headings = in.count();
    if (headings != sheet.width)
        garbled();
    for (std::uint64_t i = 0; i < headings; ++i)
        sheet.headings.push_back(in.text());
    std::uint64_t rows = in.count();
    sheet.rows.reserve(static_cast<size_t>(rows));
    for (std::uint64_t r = 0; r < rows; ++r) {
        std::uint64_t cells = in.count();
        if (cells > sheet.width)
            garbled();
        Row row;
        row.cells().reserve(static_cast<size_t>(cells));
        for (std::uint64_t c = 0; c < cells; ++c)
            row.cells().push_back(readCell(in));
        sheet.rows.push_back(std::move(row));
    }
    if (!in.atEnd())
        garbled();
    return sheet;
}

std::vector<std::string> SheetTransfer::decodeSheetNames(std::string_view bytes)
{
    Reader in(bytes);
    std::uint8_t tag = in.byte();
    throwIfError(in, tag);
    if (tag != NamesTag)
        garbled();
    std::vector<std::string> names;
    std::uint64_t count = in.count();
    for (std::uint64_t i = 0; i < count; ++i)
        names.push_back(in.text());
    if (!in.atEnd())
        garbled();
    return names;
}

}  // namespace pensora::workbook
