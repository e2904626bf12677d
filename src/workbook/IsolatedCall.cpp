#include "workbook/IsolatedCall.h"

#include "workbook/WorkbookError.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace pensora::workbook {

namespace {

using Kind = WorkbookError::Kind;

// The memory shared with the child: the answer's final length, how much of it is ready, the answer.
constexpr size_t sizeOffset = 0, readyOffset = 8, answerOffset = 16;
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the ready count is shared between processes");

std::atomic<std::uint64_t>& readyCount(void* shared)
{
    return *std::launder(reinterpret_cast<std::atomic<std::uint64_t>*>(static_cast<char*>(shared) + readyOffset));
}

// The child writes its answer into memory shared with the parent (its length first) and ends;
// its end closes the pipe, which is how the parent learns that the answer is complete (or that
// the child died).
[[noreturn]] void runChild(char* shared, std::uint64_t capacity, int done, const IsolatedCall::Work& work)
{
    (void)done;  // held open until the process ends
    if (IsolatedCall::onChildStart)
        IsolatedCall::onChildStart();
    // The heap memory the program freed but kept is shared with it until written; dropped from
    // the child, it comes back as fresh pages instead of being copied page by page.
    ::malloc_trim(0);
    int status = 0;
    try {
        std::uint64_t size = work(shared + answerOffset, capacity, readyCount(shared));
        if (size > capacity)
            status = 4;
        else
            std::memcpy(shared + sizeOffset, &size, sizeof size);
    } catch (...) {
        status = 3;
    }
    ::_exit(status);  // no exit handlers: the parent's state is the parent's
}

int waitForChild(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Waits until the other end of the pipe closes, or the time is up (false then); meanwhile hands
// the answer's ready part to onReady as it grows.
bool waitForEnd(int fd, std::chrono::seconds timeLimit, const char* answer, std::uint64_t capacity,
                std::atomic<std::uint64_t>& ready, const IsolatedCall::OnReady& onReady)
{
    auto deadline = std::chrono::steady_clock::now() + timeLimit;
    std::uint64_t handed = 0;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        if (onReady) {
            std::uint64_t now = std::min(ready.load(std::memory_order_acquire), capacity);
            if (now > handed) {
                handed = now;
                onReady(std::string_view(answer, static_cast<size_t>(now)));
                continue;
            }
        }
        pollfd poller{fd, POLLIN, 0};
        int polled = ::poll(&poller, 1, onReady ? 1 : static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0)
            continue;
        char ignored[64];
        ssize_t n = ::read(fd, ignored, sizeof ignored);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
    }
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

}  // namespace

IsolatedCall::Answer::~Answer()
{
    if (mapping_)
        ::munmap(mapping_, mappedBytes_);
}

IsolatedCall::Answer::Answer(Answer&& other) noexcept
    : mapping_(other.mapping_), mappedBytes_(other.mappedBytes_), bytes_(other.bytes_)
{
    other.mapping_ = nullptr;
}

IsolatedCall::Answer IsolatedCall::run(const Work& work, std::chrono::seconds timeLimit, std::uint64_t maxBytes,
                                       const OnReady& onReady)
{
    // Reserved, not committed: only the pages the child writes take memory.
    const size_t mappedBytes = static_cast<size_t>(maxBytes) + answerOffset;
    void* mapping = ::mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED)
        throw WorkbookError(Kind::CannotOpen, std::string("no room for the reader's answer: ") + std::strerror(errno));
    Answer answer(mapping, mappedBytes, {});
    new (static_cast<char*>(mapping) + readyOffset) std::atomic<std::uint64_t>(0);
    const char* answerBytes = static_cast<const char*>(mapping) + answerOffset;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw WorkbookError(Kind::CannotOpen, std::string("no pipe to the reader: ") + std::strerror(errno));
    FileDescriptor doneRead(fds[0]), doneWrite(fds[1]);
    pid_t child = ::fork();
    if (child < 0)
        throw WorkbookError(Kind::CannotOpen, std::string("no process for the reader: ") + std::strerror(errno));
    if (child == 0) {
        doneRead.close();
        runChild(static_cast<char*>(mapping), maxBytes, doneWrite.get(), work);
    }
    doneWrite.close();
    bool ended = false;
    try {
        ended = waitForEnd(doneRead.get(), timeLimit, answerBytes, maxBytes, readyCount(mapping), onReady);
    } catch (...) {
        ::kill(child, SIGKILL);
        waitForChild(child);
        throw;
    }
    if (!ended)
        ::kill(child, SIGKILL);
    int status = waitForChild(child);
    if (!ended)
        throw WorkbookError(Kind::Damaged, "reading it did not come to an end");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
        throw WorkbookError(Kind::Damaged, "it holds more than a workbook can");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw WorkbookError(Kind::Damaged, "its contents make the reader fail");
    std::uint64_t size = 0;
    std::memcpy(&size, static_cast<const char*>(mapping) + sizeOffset, sizeof size);
    if (size > maxBytes)
        throw WorkbookError(Kind::Damaged, "its reader gave a result that makes no sense");
    answer.setBytes(std::string_view(answerBytes, static_cast<size_t>(size)));
    return answer;
}

}  // namespace pensora::workbook
