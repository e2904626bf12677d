#pragma once

#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace pensora::test {

// What a run of the built pensora-cli printed and how it ended.
struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string shellQuoted(const std::string& word)
{
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the built pensora-cli (beside the test programs' folder) as a script runs it: in a shell,
// with no terminal to ask on; environment is a prefix such as "NAME=value" or "env -u NAME".
inline CliRun runCli(const TempDir& dir, const std::vector<std::string>& words, const std::string& environment = {})
{
    auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "src/cli/pensora-cli";
    std::string command = environment + " " + shellQuoted(program.string());
    for (const auto& word : words)
        command += " " + shellQuoted(word);
    command += " >" + shellQuoted(dir.file("out.txt").string()) + " 2>" + shellQuoted(dir.file("err.txt").string()) +
               " </dev/null";
    int status = std::system(command.c_str());
    CliRun result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(dir.file("out.txt"));
    result.err = readFile(dir.file("err.txt"));
    return result;
}

}  // namespace pensora::test
