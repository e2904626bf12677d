// What the benchmarks share: wall-clock and CPU times, and a program run with its output to a log.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pensora::bench {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Wall-clock and CPU seconds: the machine may be shared, and CPU time is what other work on it
// disturbs least.
struct Times {
    double wall = 1e9;
    double cpu = 1e9;
    Times best(const Times& other) const { return {std::min(wall, other.wall), std::min(cpu, other.cpu)}; }
    Times operator+(const Times& other) const { return {wall + other.wall, cpu + other.cpu}; }
};

class Stopwatch {
public:
    Times elapsed() const { return {since(wall_), cpuNow() - cpu_}; }

private:
    static double cpuNow()
    {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }
    Clock::time_point wall_ = Clock::now();
    double cpu_ = cpuNow();
};

const fs::path referenceScript = fs::path(__FILE__).parent_path().parent_path() / "tools" / "workbook-bench-reference.py";

inline fs::path cli() { return fs::canonical("/proc/self/exe").parent_path().parent_path() / "src" / "cli" / "pensora-cli"; }

struct Measured {
    Times times;
    long peakKb = 0;
};

inline double seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

// Runs a program with its output to `log`; throws when it fails.
inline Measured run(const std::vector<std::string>& arguments, const fs::path& log)
{
    auto start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Measured measured{{since(start), seconds(usage.ru_utime) + seconds(usage.ru_stime)}, usage.ru_maxrss};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + arguments[0] + " " + arguments[1] + " (see " + log.string() + ")");
    return measured;
}

// pensora-cli with its words and the program folder, its output to the folder's bench.log.
inline Measured command(const fs::path& home, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), cli().string());
    arguments.insert(arguments.end(), {"--home", home.string()});
    return run(arguments, home / "bench.log");
}

// Points the folder's settings at a server and maps its offices there, as an operator does.
inline void mapOffices(const fs::path& home, const std::string& server)
{
    command(home, {"server-details", "--server", server, "--save", "--yes"});
    command(home, {"startup", "--yes"});
    command(home, {"import-codes", "--yes"});
    command(home, {"match-ho", "--yes"});
    command(home, {"match-so", "--all", "--yes"});
    command(home, {"bank-details", "--ifsc", "VOZE0000607", "--account", "40716352981", "--solid", "1234",
                   "--nodal-office", "Bhagalpur"});
}

// The command line's number at `index`, or the fallback.
inline int number(int argc, char** argv, int index, int fallback)
{
    return argc > index ? std::atoi(argv[index]) : fallback;
}

// Runs work in a child process and gives its times with the child's peak memory. A child's peak
// counts the memory of the process it was forked from, so a bench's heavy work (making a demo,
// a floor) runs in children and the bench stays small itself.
template <typename Work>
Measured inChild(Work work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("no pipe");
    std::cout.flush();
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        Times result{-1, -1};
        try {
            result = work();
        } catch (const std::exception& error) {
            std::cerr << error.what() << "\n";
        }
        ssize_t written = write(pipeEnds[1], &result, sizeof result);
        _exit(written == sizeof result && result.wall >= 0 ? 0 : 1);
    }
    close(pipeEnds[1]);
    Times result{-1, -1};
    ssize_t got = read(pipeEnds[0], &result, sizeof result);
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (got != sizeof result || result.wall < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("a measurement failed");
    return {result, usage.ru_maxrss};
}

}  // namespace pensora::bench
