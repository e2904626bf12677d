#include "cli/ProgressLine.h"

#include <iostream>
#include <streambuf>
#include <unistd.h>

namespace pensora::cli {

namespace {

// Whatever a command prints on standard output first ends an open progress line: standard output
// is tied to this stream while the line is open, and flushing it ends the line.
class LineEnder : public std::streambuf {
public:
    ProgressLine* open = nullptr;

protected:
    int sync() override
    {
        if (open != nullptr)
            open->end();
        return 0;
    }
};

LineEnder& lineEnder()
{
    static LineEnder ender;
    return ender;
}

std::ostream& lineEnderStream()
{
    static std::ostream stream(&lineEnder());
    return stream;
}

}  // namespace

ProgressLine::ProgressLine() : terminal_(isatty(STDERR_FILENO) != 0) {}

void ProgressLine::show(const std::string& step, long long done, long long total)
{
    if (!terminal_)
        return;
    auto now = std::chrono::steady_clock::now();
    bool finished = total > 0 && done >= total;
    if (open_ && !finished && step == step_ && now - shown_ < std::chrono::milliseconds(100))
        return;
    shown_ = now;
    step_ = step;
    // Standard error flushes standard output first (they are tied); that flush is no output of
    // its own, so it must not end the line.
    std::cout.tie(nullptr);
    // Back to the line's start and clear it: a shorter step leaves nothing of the longer one.
    std::cerr << "\r\x1b[K" << step;
    if (total > 0)
        std::cerr << ": " << done << " of " << total << " (" << done * 100 / total << "%)";
    else if (done > 0)
        std::cerr << ": " << done;
    std::cerr << std::flush;
    open_ = true;
    lineEnder().open = this;
    std::cout.tie(&lineEnderStream());
}

void ProgressLine::end()
{
    if (!open_)
        return;
    open_ = false;
    lineEnder().open = nullptr;
    std::cout.tie(nullptr);
    std::cerr << "\n" << std::flush;
}

}  // namespace pensora::cli
