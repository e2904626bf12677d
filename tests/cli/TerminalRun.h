#pragma once

#include "support/CliRun.h"

namespace pensora::test {

// Runs the built pensora-cli on a pseudo-terminal (script(1)), as a person at a terminal runs it,
// with `typed` as what the person types; out holds everything the terminal showed.
inline CliRun runCliOnTerminal(const TempDir& dir, const std::vector<std::string>& words, const std::string& typed,
                               const std::string& environment = {})
{
    auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "src/cli/pensora-cli";
    std::string inner = shellQuoted(program.string());
    for (const auto& word : words)
        inner += " " + shellQuoted(word);
    writeFile(dir.file("typed.txt"), typed);
    std::string command = environment + " script -qec " + shellQuoted(inner) + " /dev/null <" +
                          shellQuoted(dir.file("typed.txt").string()) + " >" + shellQuoted(dir.file("out.txt").string()) +
                          " 2>" + shellQuoted(dir.file("err.txt").string());
    int status = std::system(command.c_str());
    CliRun result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(dir.file("out.txt"));
    result.err = readFile(dir.file("err.txt"));
    return result;
}

}  // namespace pensora::test
