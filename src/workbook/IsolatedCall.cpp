#include "workbook/IsolatedCall.h"

#include "workbook/WorkbookError.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pensora::workbook {

namespace {

using Kind = WorkbookError::Kind;

bool writeAll(int fd, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

[[noreturn]] void runChild(int fd, const std::function<std::string()>& work)
{
    if (IsolatedCall::onChildStart)
        IsolatedCall::onChildStart();
    int status = 0;
    try {
        status = writeAll(fd, work()) ? 0 : 2;
    } catch (...) {
        status = 3;
    }
    ::close(fd);
    ::_exit(status);  // no exit handlers: the parent's state is the parent's
}

int waitForChild(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

std::string IsolatedCall::run(const std::function<std::string()>& work, std::chrono::seconds timeLimit,
                              std::uint64_t maxBytes)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw WorkbookError(Kind::CannotOpen, std::string("no pipe to the reader: ") + std::strerror(errno));
    pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw WorkbookError(Kind::CannotOpen, std::string("no process for the reader: ") + std::strerror(errno));
    }
    if (child == 0) {
        ::close(fds[0]);
        runChild(fds[1], work);
    }
    ::close(fds[1]);

    std::string out;
    auto deadline = std::chrono::steady_clock::now() + timeLimit;
    bool timedOut = false, tooLarge = false;
    char buffer[1 << 16];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd fd{fds[0], POLLIN, 0};
        int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            timedOut = true;
            break;
        }
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
        if (out.size() > maxBytes) {
            tooLarge = true;
            break;
        }
    }
    ::close(fds[0]);
    if (timedOut || tooLarge)
        ::kill(child, SIGKILL);
    int status = waitForChild(child);
    if (timedOut)
        throw WorkbookError(Kind::Damaged, "reading it did not come to an end");
    if (tooLarge)
        throw WorkbookError(Kind::Damaged, "it holds more than a workbook can");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw WorkbookError(Kind::Damaged, "its contents make the reader fail");
    return out;
}

}  // namespace pensora::workbook
