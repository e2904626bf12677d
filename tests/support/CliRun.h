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

// The built pensora-cli with its words, quoted for a shell: the program beside the test programs'
// folder.
inline std::string cliCommandLine(const std::vector<std::string>& words)
{
    auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "src/cli/pensora-cli";
    std::string line = shellQuoted(program.string());
    for (const auto& word : words)
        line += " " + shellQuoted(word);
    return line;
}

// Runs a shell command that sends its output to out.txt and err.txt in dir: how it ended and
// what it printed.
inline CliRun runShellCommand(const TempDir& dir, const std::string& command)
{
    int status = std::system(command.c_str());
    CliRun result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(dir.file("out.txt"));
    result.err = readFile(dir.file("err.txt"));
    return result;
}

// Runs the built pensora-cli as a script runs it: in a shell, with no terminal to ask on;
// environment is a prefix such as "NAME=value" or "env -u NAME".
inline CliRun runCli(const TempDir& dir, const std::vector<std::string>& words, const std::string& environment = {})
{
    return runShellCommand(dir, environment + " " + cliCommandLine(words) + " >" +
                                    shellQuoted(dir.file("out.txt").string()) + " 2>" +
                                    shellQuoted(dir.file("err.txt").string()) + " </dev/null");
}

}  // namespace pensora::test
