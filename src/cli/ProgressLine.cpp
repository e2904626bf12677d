#include "cli/ProgressLine.h"

#include <iostream>
#include <unistd.h>

namespace pensora::cli {

ProgressLine::ProgressLine() : terminal_(isatty(STDERR_FILENO) != 0) {}

void ProgressLine::show(const std::string& step, long long done, long long total)
{
    if (!terminal_)
        return;
    auto now = std::chrono::steady_clock::now();
    bool finished = total > 0 && done >= total;
    if (open_ && !finished && now - shown_ < std::chrono::milliseconds(100))
        return;
    shown_ = now;
    // Back to the line's start and clear it: a shorter step leaves nothing of the longer one.
    std::cerr << "\r\x1b[K" << step << ": " << done;
    if (total > 0)
        std::cerr << " of " << total << " (" << done * 100 / total << "%)";
    std::cerr << std::flush;
    open_ = true;
}

void ProgressLine::end()
{
    if (open_) {
        std::cerr << "\n" << std::flush;
        open_ = false;
    }
}

}  // namespace pensora::cli
