#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace pensora::workbook {

// Runs a piece of work in a child process and returns the bytes it produced. FreeXL is a C
// parser that a crafted or damaged file can drive into reading out of bounds or looping; in a
// child of its own such a failure ends that child only, and the reader reports the file as
// damaged. Throws WorkbookError (Damaged) when the child dies, fails or runs past the time limit.
class IsolatedCall {
public:
    static std::string run(const std::function<std::string()>& work, std::chrono::seconds timeLimit,
                           std::uint64_t maxBytes);

    // Called first thing in each child; the fuzzing harness keeps its crash handler out of the
    // child with it, as a failing child is an expected outcome there.
    static inline void (*onChildStart)() = nullptr;
};

}  // namespace pensora::workbook
