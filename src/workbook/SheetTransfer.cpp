/*
 * Encodes a sheet, the list of sheet names or a WorkbookError as bytes written through a staging
 * buffer into an AnswerMemory, and decodes those bytes back. Each answer opens with a tag byte, G,
 * N or E. Lengths, counts, rows and columns are eight-byte words, and numbers are copied as they
 * lie in memory. A grid is its header, then columns cells per row, row after row, each cell a tag
 * byte and its payload. GridDecoder can be fed growing prefixes of the answer as they are
 * published, keeping its place between calls, and finish() checks that exactly the announced rows
 * were read.
 */
#include "workbook/SheetTransfer.h"

#include "workbook/SheetBuilder.h"

#include <algorithm>
#include <cstring>

namespace pensora::workbook {

namespace {

using Kind = WorkbookError::Kind;

enum Tag : std::uint8_t { GridTag = 'G', NamesTag = 'N', ErrorTag = 'E' };

[[noreturn]] void garbled() { throw WorkbookError(Kind::Damaged, "its reader gave a result that makes no sense"); }

// Reads forward through a byte view from a start position. Every read first checks the bytes left
// and throws Damaged through garbled() when they run short.
class Reader {
public:
    explicit Reader(std::string_view bytes, size_t position = 0) : bytes_(bytes), position_(position) {}
    size_t position() const { return position_; }
    std::uint8_t byte()
    {
        need(1);
        return static_cast<std::uint8_t>(bytes_[position_++]);
    }
    std::uint64_t word()
    {
        std::uint64_t value;
        copy(&value, sizeof value);
        return value;
    }
    double real()
    {
        double value;
        copy(&value, sizeof value);
        return value;
    }
    std::string_view bytes(std::uint64_t size)
    {
        need(size);
        std::string_view value = bytes_.substr(position_, static_cast<size_t>(size));
        position_ += static_cast<size_t>(size);
        return value;
    }
    std::string text() { return std::string(bytes(word())); }
    // A count of items that each take at least one byte can never exceed the bytes left.
    std::uint64_t count()
    {
        std::uint64_t value = word();
        // A count of 10 with only 3 bytes left throws before any loop uses it.
        if (value > bytes_.size() - position_)
            garbled();
        return value;
    }
    bool atEnd() const { return position_ == bytes_.size(); }
    void copy(void* out, size_t size)
    {
        need(size);
        std::memcpy(out, bytes_.data() + position_, size);
        position_ += size;
    }

private:
    std::string_view bytes_;
    size_t position_;
    void need(std::uint64_t size) const
    {
        // Compares against the bytes remaining, rather than position_ + size, which a huge size
        // could overflow.
        if (size > bytes_.size() - position_)
            garbled();
    }
};

Cell readDate(Reader& in, bool withTime)
{
    // Seven bytes: a two-byte year, then month, day, hour, minute and second as one byte each, the
    // layout GridWriter::cell writes.
    std::uint16_t year;
    in.copy(&year, sizeof year);
    int parts[5];
    for (int& part : parts)
        part = in.byte();
    sql::DateTime date{year, parts[0], parts[1], parts[2], parts[3], parts[4]};
    if (!date.valid())
        garbled();
    return withTime ? Cell::dateTime(date) : Cell::date(date);
}

Cell readCell(Reader& in)
{
    using CellTag = SheetTransfer::CellTag;
    // Payloads by tag: Integer four bytes, ShortText a one-byte length then the text, Text an
    // eight-byte length then the text, dates seven bytes, Boolean one byte. A tag byte outside the
    // enum leaves the switch and throws.
    auto tag = static_cast<CellTag>(in.byte());
    switch (tag) {
    case CellTag::Empty: return Cell();
    case CellTag::Number: return Cell::number(in.real());
    case CellTag::Integer: {
        std::int32_t value;
        in.copy(&value, sizeof value);
        return Cell::number(value);
    }
    case CellTag::ShortText: return Cell::text(in.bytes(in.byte()));
    case CellTag::Text: return Cell::text(in.bytes(in.word()));
    case CellTag::Date:
    case CellTag::DateTime: return readDate(in, tag == CellTag::DateTime);
    case CellTag::Boolean: return Cell::boolean(in.byte() != 0);
    }
    garbled();
}

// A cell read where its row keeps it: emplace_back makes the cell from this, so the cell is
// built in place, not built aside and moved in, which would read back bytes just written.
struct CellInPlace {
    Reader& in;
    operator Cell() const { return readCell(in); }
};

void throwIfError(Reader& in, std::uint8_t tag)
{
    if (tag != ErrorTag)
        return;
    // The kind and detail are read before the kind is checked, so a truncated error answer throws
    // garbled from the Reader, and a kind past NoSuchSheet throws it too.
    std::uint8_t kind = in.byte();
    std::string detail = in.text();
    if (kind > static_cast<std::uint8_t>(Kind::NoSuchSheet))
        garbled();
    throw WorkbookError(static_cast<Kind>(kind), detail);
}

}  // namespace

// All three pointers start null; nothing is staged until makeRoom sets them over the stretch.
SheetTransfer::Buffer::Buffer(const AnswerMemory& memory)
    : begin_(nullptr), at_(nullptr), end_(nullptr), capacity_(memory.capacity()), memory_(&memory)
{
}

void SheetTransfer::Buffer::append(const void* bytes, std::uint64_t size)
{
    std::memcpy(room(size), bytes, static_cast<size_t>(size));
    wrote(size);
}

// The stretch never reaches past the answer's capacity, so that room() needs no other check.
void SheetTransfer::Buffer::makeRoom(std::uint64_t wanted)
{
    // The stretch is 256 KiB, or the wanted size when that is larger, and is reused across calls.
    // With a 1 MiB capacity and 900 KiB already handed over, end_ stops 124 KiB in.
    constexpr std::uint64_t stretch = 256 << 10;
    // A write past the capacity, or any write with no memory, throws through full().
    if (!memory_ || wanted > capacity_ - size())
        full();
    // Staged bytes go out before the stretch is reused from its start.
    flush();
    if (stretch_.size() < wanted)
        stretch_.resize(static_cast<size_t>(std::max(wanted, stretch)));
    begin_ = at_ = stretch_.data();
    end_ = begin_ + std::min<std::uint64_t>(stretch_.size(), capacity_ - handed_);
}

void SheetTransfer::Buffer::flush()
{
    if (!memory_ || at_ == begin_)
        return;
    // Bytes land at offset handed_, so successive stretches follow one another in the answer's
    // memory.
    memory_->write(handed_, begin_, static_cast<size_t>(at_ - begin_));
    handed_ += static_cast<std::uint64_t>(at_ - begin_);
    at_ = begin_;
}

void SheetTransfer::Buffer::publishWhole()
{
    flush();
    // The release store makes the bytes counted in handed_ visible to a reader that loads ready()
    // with acquire ordering.
    memory_->ready().store(handed_, std::memory_order_release);
}

SheetTransfer::GridWriter::GridWriter(Buffer& out, std::string_view sheetName, std::uint64_t rows,
                                      std::uint64_t columns)
    : out_(out)
{
    // The header is the tag, the name's length and bytes, rows, then columns. It is published at
    // once, so a decoder can start before any row is ready.
    out_.byte(GridTag);
    out_.word(sheetName.size());
    out_.append(sheetName.data(), sheetName.size());
    out_.word(rows);
    out_.word(columns);
    out_.publish();
}

void SheetTransfer::Buffer::full() { throw WorkbookError(Kind::Damaged, "it holds more than a workbook can"); }

void SheetTransfer::GridWriter::longText(std::string_view value)
{
    // The eight-byte length is the tag's payload, and the text follows it.
    std::uint64_t size = value.size();
    tagged(CellTag::Text, &size, sizeof size);
    out_.append(value.data(), value.size());
}

void SheetTransfer::GridWriter::cell(const Cell& cell)
{
    switch (cell.type()) {
    case CellType::Empty: empty(); break;
    case CellType::Number: number(cell.asNumber()); break;
    case CellType::Text: text(cell.asText()); break;
    case CellType::Date:
    case CellType::DateTime: {
        // An impossible date goes as year 0, which the decoding refuses as it would have
        // refused the date itself.
        const auto& d = cell.asDateTime();
        char value[7];
        auto year = static_cast<std::uint16_t>(d.valid() ? d.year : 0);
        std::memcpy(value, &year, sizeof year);
        int index = 2;
        // Each part becomes one byte, which readDate reads back.
        for (int part : {d.month, d.day, d.hour, d.minute, d.second})
            value[index++] = static_cast<char>(part);
        tagged(cell.type() == CellType::Date ? CellTag::Date : CellTag::DateTime, value, sizeof value);
        break;
    }
    case CellType::Boolean: {
        char value = cell.asBoolean() ? 1 : 0;
        tagged(CellTag::Boolean, &value, 1);
        break;
    }
    }
}

void SheetTransfer::encode(Buffer& out, const std::vector<std::string>& sheetNames)
{
    // N, the count, then each name as its length and bytes, the layout decodeSheetNames reads.
    out.byte(NamesTag);
    out.word(sheetNames.size());
    for (const auto& name : sheetNames) {
        out.word(name.size());
        out.append(name.data(), name.size());
    }
}

void SheetTransfer::encode(Buffer& out, const WorkbookError& error)
{
    // E, the kind as one byte, then the detail as length and bytes, read back by throwIfError.
    out.byte(ErrorTag);
    out.byte(static_cast<std::uint8_t>(error.kind()));
    std::string_view detail = error.what();
    out.word(detail.size());
    out.append(detail.data(), detail.size());
}

SheetTransfer::GridDecoder::~GridDecoder() = default;

void SheetTransfer::GridDecoder::feed(std::string_view ready)
{
    // A prefix no longer than what was already read holds nothing new; this includes an empty one
    // that arrives before the header.
    if (ready.size() <= position_)
        return;
    // Resumes at position_. Each prefix must end where a row ends, or right after the header,
    // since a row cut short makes the Reader throw.
    Reader in(ready, position_);
    if (!started_) {
        std::uint8_t tag = in.byte();
        throwIfError(in, tag);
        if (tag != GridTag)
            garbled();
        builder_ = std::make_unique<SheetBuilder>(in.text(), limits_);
        rows_ = in.word();
        columns_ = in.word();
        // No workbook has more rows or columns than these (an .xls sheet at most 65,536 x 256).
        if (rows_ > 1'048'576 || columns_ > 16'384)
            garbled();
        started_ = true;
        if (columns_ == 0)
            rowsDone_ = rows_;  // rows without cells take no bytes
        else  // as many as the answer can hold, a byte to a cell
            builder_->expectRows(static_cast<size_t>(std::min(rows_, limits_.maxResultBytes / columns_)));
    }
    while (!in.atEnd()) {
        // Bytes after the last announced row are garbled.
        if (rowsDone_ == rows_)
            garbled();
        Row::Cells cells = builder_->rowCells();
        // Capped by the bytes left, at one byte per cell, so the reservation stays within what
        // this prefix could hold.
        cells.reserve(static_cast<size_t>(std::min<std::uint64_t>(columns_, ready.size() - in.position())));
        for (std::uint64_t c = 0; c < columns_; ++c)
            cells.emplace_back(CellInPlace{in});
        builder_->setRow(static_cast<size_t>(rowsDone_++), std::move(cells));
    }
    position_ = in.position();
}

Sheet SheetTransfer::GridDecoder::finish(std::string_view answer)
{
    // Checked before feed: once started, feed resumes at position_ and does not look at the first
    // byte again, so an error written at the answer's start is still raised here.
    if (!answer.empty() && static_cast<std::uint8_t>(answer.front()) == ErrorTag) {
        Reader in(answer);
        throwIfError(in, in.byte());
    }
    feed(answer);
    // Nothing read, fewer rows than announced, or bytes left over all mean the answer is damaged.
    if (!started_ || rowsDone_ != rows_ || position_ != answer.size())
        garbled();
    return std::move(*builder_).finish();
}

Sheet SheetTransfer::decodeSheet(std::string_view bytes, const ReadLimits& limits)
{
    GridDecoder decoder(limits);
    return decoder.finish(bytes);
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
    // Bytes after the last name are garbled.
    if (!in.atEnd())
        garbled();
    return names;
}

}  // namespace pensora::workbook
