#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace pensora::workbook {

// The memory in which the .xls reader program hands its answer over: a memory file that both
// processes map, laid out as the answer's final length, how much of the answer is ready (so that
// the program decodes rows while the reader reads the next ones), then the answer. The program
// creates it and passes its descriptor to the reader, which maps the same file in turn. Throws
// WorkbookError (CannotOpen) when it cannot be had.
class AnswerMemory {
public:
    static AnswerMemory create(std::uint64_t capacity);
    static AnswerMemory inherit(int descriptor);
    ~AnswerMemory();
    AnswerMemory(AnswerMemory&& other) noexcept;
    AnswerMemory(const AnswerMemory&) = delete;
    AnswerMemory& operator=(const AnswerMemory&) = delete;
    AnswerMemory& operator=(AnswerMemory&&) = delete;

    int descriptor() const { return descriptor_; }
    char* answer() const { return static_cast<char*>(mapping_) + answerOffset; }
    std::uint64_t capacity() const { return mappedBytes_ - answerOffset; }
    std::atomic<std::uint64_t>& ready() const;
    // The answer's final length, written by the reader once the answer is whole.
    std::uint64_t size() const;
    void setSize(std::uint64_t size);
    // Writes bytes into the answer from `at` on, through the file rather than its mapping: the
    // kernel fills the pages without a fault for each. The answer's capacity bounds `at + size`.
    void write(std::uint64_t at, const char* bytes, size_t size) const;

private:
    static constexpr size_t sizeOffset = 0, readyOffset = 8, answerOffset = 16;
    AnswerMemory(int descriptor, size_t mappedBytes);
    int descriptor_;
    size_t mappedBytes_;
    void* mapping_;
};

}  // namespace pensora::workbook
