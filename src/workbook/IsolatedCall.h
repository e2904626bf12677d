#pragma once

#include "workbook/AnswerMemory.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pensora::workbook {

// Runs a program of its own (the .xls reader) and returns the bytes it answered. FreeXL is a C
// parser that a crafted or damaged file can drive into reading out of bounds or looping; in a
// process of its own such a failure ends that process only, and the reader reports the file as
// damaged. The process is started afresh from the program file (posix_spawn), never forked from
// this one: a fork would copy the locks that this process's other threads (Qt's, the keyring's)
// held at that moment, held for good, and the reader would hang on the first of them it needs.
//
// The program finds its answer memory (AnswerMemory) on descriptor answerDescriptor, and holds the
// write end of a pipe on endDescriptor, which it leaves alone: the pipe's closing at the program's
// end is how this process learns of it. It may store
// in the ready count how many bytes of the answer are final, and those are handed to onReady
// while it goes on, so that the two share the work. Its exit status 0 says that the answer is
// whole. Throws WorkbookError: CannotOpen when the program cannot be started, Damaged when it
// dies, fails or runs past the time limit.
class IsolatedCall {
public:
    static constexpr int answerDescriptor = 3;
    static constexpr int endDescriptor = 4;

    // The program's answer, in the memory shared with it and released with this object.
    class Answer {
    public:
        Answer(AnswerMemory memory, std::string_view bytes) : memory_(std::move(memory)), bytes_(bytes) {}
        std::string_view bytes() const { return bytes_; }

    private:
        AnswerMemory memory_;
        std::string_view bytes_;
    };

    using OnReady = std::function<void(std::string_view ready)>;
    static Answer run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      std::chrono::seconds timeLimit, std::uint64_t maxBytes, const OnReady& onReady = {});
};

}  // namespace pensora::workbook
