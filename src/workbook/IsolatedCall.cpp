#include "workbook/IsolatedCall.h"

#include "workbook/FileDescriptor.h"
#include "workbook/WorkbookError.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace pensora::workbook {

namespace {

using Kind = WorkbookError::Kind;

// What the started program gets of this process: the answer memory and the pipe's write end on
// their fixed descriptors, no input and no output but the error stream (where a crashing reader's last words belong), no
// other descriptor, every signal at its default and none blocked, whatever this thread blocks.
class SpawnSettings {
public:
    SpawnSettings(int answer, int end)
    {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
        ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_adddup2(&actions_, answer, IsolatedCall::answerDescriptor);
        ::posix_spawn_file_actions_adddup2(&actions_, end, IsolatedCall::endDescriptor);
        ::posix_spawn_file_actions_addclosefrom_np(&actions_, IsolatedCall::endDescriptor + 1);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setsigdefault(&attributes_, &all);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSettings()
    {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// This process's environment, with the program's heap in huge pages: the reader holds the whole
// workbook (25 MB for 65,000 rows), and faulting that in page by page took a sixth of its time.
// Tunables already set stay, ahead of this one.
std::vector<std::string> environment()
{
    constexpr std::string_view tunables = "GLIBC_TUNABLES=", hugePages = "glibc.malloc.hugetlb=1";
    std::vector<std::string> variables;
    std::string tuned = std::string(tunables) + std::string(hugePages);
    for (char** variable = environ; *variable; ++variable) {
        std::string_view text(*variable);
        if (text.starts_with(tunables))
            tuned = std::string(text) + ":" + std::string(hugePages);
        else
            variables.emplace_back(text);
    }
    variables.push_back(std::move(tuned));
    return variables;
}

std::vector<char*> pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> list;
    for (const auto& text : texts)
        list.push_back(const_cast<char*>(text.c_str()));
    list.push_back(nullptr);
    return list;
}

// Arguments go to the program as they are, each one word, with no shell between.
pid_t start(const std::filesystem::path& program, const std::vector<std::string>& arguments, int answer, int end)
{
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    auto argv = pointers(words);
    const auto variables = environment();
    auto envp = pointers(variables);
    SpawnSettings settings(answer, end);
    pid_t child = 0;
    int result =
        ::posix_spawn(&child, program.c_str(), settings.actions(), settings.attributes(), argv.data(), envp.data());
    if (result != 0)
        throw WorkbookError(Kind::CannotOpen,
                            "the reader program " + program.string() + " cannot be started: " + std::strerror(result));
    return child;
}

// A pipe whose write end only the child holds: its read end reads the end of the file when the
// child has ended, on every kernel and under every debugger.
struct EndPipe {
    FileDescriptor read, write;
    static EndPipe open()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw WorkbookError(Kind::CannotOpen, std::string("no pipe to the reader: ") + std::strerror(errno));
        return EndPipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
    }
};

int waitForChild(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Waits until the child ends (the pipe's read end meets its end), or the time is up (false then);
// meanwhile hands the answer's ready part to onReady as it grows.
bool waitForEnd(int endPipe, std::chrono::seconds timeLimit, const AnswerMemory& memory,
                const IsolatedCall::OnReady& onReady)
{
    auto deadline = std::chrono::steady_clock::now() + timeLimit;
    std::uint64_t handed = 0;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        if (onReady) {
            std::uint64_t now = std::min(memory.ready().load(std::memory_order_acquire), memory.capacity());
            if (now > handed) {
                handed = now;
                onReady(std::string_view(memory.answer(), static_cast<size_t>(now)));
                continue;
            }
        }
        pollfd poller{endPipe, POLLIN, 0};
        int polled = ::poll(&poller, 1, onReady ? 1 : static_cast<int>(left.count()));
        if (polled <= 0)
            continue;
        char ignored[64];
        ssize_t got = ::read(endPipe, ignored, sizeof ignored);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
            return true;
    }
}

}  // namespace

IsolatedCall::Answer IsolatedCall::run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                       std::chrono::seconds timeLimit, std::uint64_t maxBytes, const OnReady& onReady)
{
    AnswerMemory memory = AnswerMemory::create(maxBytes);
    EndPipe end = EndPipe::open();
    pid_t child = start(program, arguments, memory.descriptor(), end.write.get());
    end.write.close();  // the child's copy is the only one left
    bool ended = false;
    try {
        ended = waitForEnd(end.read.get(), timeLimit, memory, onReady);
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
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw WorkbookError(Kind::Damaged, "its contents make the reader fail");
    std::uint64_t size = memory.size();
    if (size > memory.capacity())
        throw WorkbookError(Kind::Damaged, "its reader gave a result that makes no sense");
    std::string_view bytes(memory.answer(), static_cast<size_t>(size));
    return Answer(std::move(memory), bytes);
}

}  // namespace pensora::workbook
