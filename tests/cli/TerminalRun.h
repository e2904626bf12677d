#pragma once

#include "support/CliRun.h"

namespace pensora::test {

// Runs the built pensora-cli on a pseudo-terminal (script(1)), as a person at a terminal runs it,
// with `typed` as what the person types; out holds everything the terminal showed.
inline CliRun runCliOnTerminal(const TempDir& dir, const std::vector<std::string>& words, const std::string& typed,
                               const std::string& environment = {})
{
    writeFile(dir.file("typed.txt"), typed);
    return runShellCommand(dir, environment + " script -qec " + shellQuoted(cliCommandLine(words)) + " /dev/null <" +
                                    shellQuoted(dir.file("typed.txt").string()) + " >" +
                                    shellQuoted(dir.file("out.txt").string()) + " 2>" +
                                    shellQuoted(dir.file("err.txt").string()));
}

}  // namespace pensora::test
