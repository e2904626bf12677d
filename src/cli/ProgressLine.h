#pragma once

#include <chrono>
#include <string>

namespace pensora::cli {

// The progress line of long work: on a terminal, one line of standard error rewritten in place at
// most ten times a second (a new step and the end at once); nothing at all when standard error is
// a pipe or a file.
class ProgressLine {
public:
    ProgressLine();
    ~ProgressLine() { end(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // step names the work; done of total units are finished (total 0: not known).
    void show(const std::string& step, long long done, long long total);
    // Ends the line, so that whatever is printed next starts on a line of its own.
    void end();

private:
    bool terminal_;
    bool open_ = false;
    std::chrono::steady_clock::time_point shown_;
    std::string step_;
};

}  // namespace pensora::cli
