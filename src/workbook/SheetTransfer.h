#pragma once

#include "workbook/AnswerMemory.h"
#include "workbook/ReadLimits.h"
#include "workbook/SheetBuilder.h"
#include "workbook/Sheet.h"
#include "workbook/WorkbookError.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pensora::workbook {

// The bytes in which the isolated .xls reader hands its result (a sheet's grid of cells, the
// sheet names or a WorkbookError) to the program. The decoding trusts nothing: whatever the
// child process wrote, it gives the result, the child's error, or a WorkbookError (Damaged).
class SheetTransfer {
public:
    // Where the answer is written: a fixed stretch of memory, or the memory the child process
    // shares with the program. Writing past its end throws WorkbookError (Damaged).
    class Buffer {
    public:
        // Writes into [data, data + capacity).
        Buffer(char* data, std::uint64_t capacity) : begin_(data), at_(data), end_(data + capacity), capacity_(capacity)
        {
        }
        // Writes into the answer memory through a stretch of this process's own memory, handed
        // over whole: the shared memory's pages are then filled by the kernel, where storing into
        // them took a fault for each page. What publish() marks final is counted ready there.
        explicit Buffer(const AnswerMemory& memory);
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;

        void append(const void* bytes, std::uint64_t size);
        // Room for `size` more bytes, to be filled by the caller and then taken with wrote();
        // one check of the space left for a whole cell keeps the writing of a cell cheap.
        char* room(std::uint64_t size)
        {
            if (size > static_cast<std::uint64_t>(end_ - at_)) [[unlikely]]
                makeRoom(size);
            return at_;
        }
        void wrote(std::uint64_t size) { at_ += size; }
        void byte(std::uint8_t value) { append(&value, 1); }
        void word(std::uint64_t value) { append(&value, sizeof value); }
        // Marks everything written so far as final, for the reader on the other side; in the
        // answer memory a stretch at a time.
        void publish()
        {
            if (memory_ && static_cast<std::uint64_t>(at_ - begin_) >= publishedStretch)
                publishWhole();
        }
        // Hands everything written over to the answer memory.
        void flush();
        std::uint64_t size() const { return handed_ + static_cast<std::uint64_t>(at_ - begin_); }
        // What was written, in a buffer of a fixed stretch of memory.
        std::string_view bytes() const { return {begin_, static_cast<size_t>(at_ - begin_)}; }

    private:
        static constexpr std::uint64_t publishedStretch = 64 << 10;
        char* begin_;
        char* at_;
        char* end_;
        std::uint64_t capacity_;
        std::uint64_t handed_ = 0;  // the bytes before begin_, in the answer memory
        const AnswerMemory* memory_ = nullptr;
        std::vector<char> stretch_;
        void makeRoom(std::uint64_t wanted);
        void publishWhole();
        [[noreturn]] static void full();
    };

    // How a cell is written: a tag byte, then its value. Integers and short texts (the most of
    // any sheet) have compact forms of their own.
    enum class CellTag : std::uint8_t { Empty, Number, Text, Date, DateTime, Boolean, Integer, ShortText };

    // Writes a sheet as its grid: rows x columns cells, row by row, empty ones included.
    class GridWriter {
    public:
        GridWriter(Buffer& out, std::string_view sheetName, std::uint64_t rows, std::uint64_t columns);
        void empty() { *out_.room(1) = static_cast<char>(CellTag::Empty); out_.wrote(1); }
        void integer(std::int32_t value) { tagged(CellTag::Integer, &value, sizeof value); }
        void number(double value) { tagged(CellTag::Number, &value, sizeof value); }
        void text(std::string_view value)
        {
            if (value.size() > 255) {
                longText(value);
                return;
            }
            char* at = out_.room(2 + value.size());
            at[0] = static_cast<char>(CellTag::ShortText);
            at[1] = static_cast<char>(value.size());
            std::memcpy(at + 2, value.data(), value.size());
            out_.wrote(2 + value.size());
        }
        void cell(const Cell& cell);
        // Ends a row: everything up to here may be decoded.
        void endRow() { out_.publish(); }

    private:
        Buffer& out_;
        void tagged(CellTag tag, const void* value, size_t size)
        {
            char* at = out_.room(1 + size);
            at[0] = static_cast<char>(tag);
            std::memcpy(at + 1, value, size);
            out_.wrote(1 + size);
        }
        void longText(std::string_view value);
    };

    // Turns a grid back into a sheet, also piece by piece while the grid is being written.
    class GridDecoder {
    public:
        explicit GridDecoder(const ReadLimits& limits) : limits_(limits) {}
        ~GridDecoder();
        // Decodes what `ready` (the answer's first bytes, ending where a row ends) holds beyond
        // what was decoded before.
        void feed(std::string_view ready);
        // The sheet from the whole answer; throws the child's error when the answer is one.
        Sheet finish(std::string_view answer);

    private:
        const ReadLimits& limits_;
        size_t position_ = 0;
        bool started_ = false;
        std::uint64_t rows_ = 0, columns_ = 0, rowsDone_ = 0;
        std::unique_ptr<SheetBuilder> builder_;
    };

    static void encode(Buffer& out, const std::vector<std::string>& sheetNames);
    static void encode(Buffer& out, const WorkbookError& error);

    static Sheet decodeSheet(std::string_view bytes, const ReadLimits& limits);
    static std::vector<std::string> decodeSheetNames(std::string_view bytes);
};

}  // namespace pensora::workbook
