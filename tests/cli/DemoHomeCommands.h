#pragma once

#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pensora::test {

// Commands run as a script runs them on a demo folder "home", with the demo's sa password in
// the environment.
class DemoHomeCommands : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path home = dir.file("home");

    CliRun run(std::vector<std::string> words)
    {
        words.insert(words.end(), {"--home", home.string()});
        return runCli(dir, words, "PENSORA_SA_PASSWORD=demo");
    }
    std::string file(const char* name) const { return (home / name).string(); }

    static bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

}  // namespace pensora::test
