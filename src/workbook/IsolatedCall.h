#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pensora::workbook {

// Runs a piece of work in a child process and returns the bytes it produced. FreeXL is a C
// parser that a crafted or damaged file can drive into reading out of bounds or looping; in a
// child of its own such a failure ends that child only, and the reader reports the file as
// damaged. Throws WorkbookError (Damaged) when the child dies, fails or runs past the time limit.
class IsolatedCall {
public:
    // The child's answer, in memory shared with the child and released with this object.
    class Answer {
    public:
        Answer(void* mapping, size_t mappedBytes, std::string_view bytes)
            : mapping_(mapping), mappedBytes_(mappedBytes), bytes_(bytes)
        {
        }
        ~Answer();
        Answer(Answer&& other) noexcept;
        Answer(const Answer&) = delete;
        Answer& operator=(const Answer&) = delete;
        Answer& operator=(Answer&&) = delete;
        std::string_view bytes() const { return bytes_; }
        void setBytes(std::string_view bytes) { bytes_ = bytes; }

    private:
        void* mapping_;
        size_t mappedBytes_;
        std::string_view bytes_;
    };

    // The work writes its answer into the memory it is given (at most maxBytes) and returns the
    // number of bytes it wrote. While it writes, it may store in `ready` how many bytes of the
    // answer are final; the program is then handed them (onReady) while the child goes on, so
    // that the two share the work.
    using Work = std::function<std::uint64_t(char* answer, std::uint64_t maxBytes, std::atomic<std::uint64_t>& ready)>;
    using OnReady = std::function<void(std::string_view ready)>;
    static Answer run(const Work& work, std::chrono::seconds timeLimit, std::uint64_t maxBytes,
                      const OnReady& onReady = {});

    // Called first thing in each child; the fuzzing harness keeps its crash handler out of the
    // child with it, as a failing child is an expected outcome there.
    static inline void (*onChildStart)() = nullptr;
};

}  // namespace pensora::workbook
