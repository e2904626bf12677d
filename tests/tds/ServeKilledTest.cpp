// serve killed in the middle of a generation: the run ends with a clear failure instead of
// waiting, leaves no part file, and once serve is back the next run succeeds with the lock free.
#include "ServeFixture.h"

#include "support/CliRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <thread>

using namespace pensora;

namespace {

constexpr const char* password = "Killed;1";

std::string readIfThere(const std::filesystem::path& file)
{
    return std::filesystem::exists(file) ? test::readFile(file) : std::string();
}

// `pensora-cli serve` as a process of its own, on a free loopback port, tracing its statements.
class ServeProcess {
public:
    ServeProcess(const test::TempDir& dir, const std::filesystem::path& home, const std::string& name,
                 const std::string& port = "0")
        : log_(dir.file(name + ".log")), trace_(dir.file(name + ".trace")), pidFile_(dir.file(name + ".pid"))
    {
        std::string command = "PENSORA_SA_PASSWORD=" + test::shellQuoted(password) +
                              " PENSORA_SQL_TRACE=" + test::shellQuoted(trace_.string()) + " " +
                              test::cliCommandLine({"serve", "--home", home.string(), "--listen", "127.0.0.1:" + port}) +
                              " >" + test::shellQuoted(log_.string()) + " 2>&1 </dev/null & echo $! >" +
                              test::shellQuoted(pidFile_.string());
        EXPECT_EQ(std::system(command.c_str()), 0);
        pid_ = std::stoi(test::readFile(pidFile_));
        static const std::regex listening("Listening on 127\\.0\\.0\\.1:([0-9]+) ");
        waitFor([&] {
            std::smatch found;
            std::string text = readIfThere(log_);
            if (!std::regex_search(text, found, listening))
                return false;
            port_ = found[1];
            return true;
        });
    }
    ~ServeProcess() { kill(SIGTERM); }

    std::string serverName() const { return "127.0.0.1," + port_; }
    const std::string& port() const { return port_; }
    std::string trace() const { return readIfThere(trace_); }
    void kill(int signal)
    {
        if (pid_ > 0)
            ::kill(pid_, signal);
        pid_ = -1;
    }

    // Waits for a condition that a process of its own brings about (a few minutes at most).
    static void waitFor(const std::function<bool()>& condition)
    {
        for (int attempt = 0; attempt < 6000 && !condition(); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(condition());
    }

private:
    std::filesystem::path log_, trace_, pidFile_;
    int pid_ = -1;
    std::string port_;
};

std::vector<std::string> partFiles(const std::filesystem::path& home)
{
    std::vector<std::string> parts;
    for (const auto& entry : std::filesystem::directory_iterator(home))
        if (entry.path().extension() == ".xml" || entry.path().extension() == ".tmp")
            parts.push_back(entry.path().filename().string());
    return parts;
}

}  // namespace

TEST(ServeKilled, AGenerationEndsClearlyAndTheNextRunSucceeds)
{
    test::TempDir dir;
    auto home = dir.file("home");
    auto run = [&](std::vector<std::string> words) {
        words.insert(words.end(), {"--home", home.string()});
        return test::runCli(dir, words, std::string("PENSORA_SA_PASSWORD=") + test::shellQuoted(password));
    };
    ASSERT_EQ(run({"demo-data", "--offices", "4", "--accounts", "4000", "--seed", "21"}).exitCode, 0);
    auto serve = std::make_unique<ServeProcess>(dir, home, "first");
    for (const auto& words : test::mappingCommands(serve->serverName()))
        ASSERT_EQ(run(words).exitCode, 0) << words[0];

    // The generation in the background; serve is killed as soon as the run has begun to fill the
    // working tables, well before any part could be written.
    auto workbook = (home / "SSP_Beneficiaries_MC.xlsx").string();
    std::string generate = test::cliCommandLine({"generate", "--home", home.string(), "--workbook", workbook, "--kind",
                                                 "MC", "--yes"});
    auto exitFile = dir.file("generate.exit");
    std::string background = "(PENSORA_SA_PASSWORD=" + test::shellQuoted(password) + " " + generate + " >" +
                             test::shellQuoted(dir.file("generate.out").string()) + " 2>" +
                             test::shellQuoted(dir.file("generate.err").string()) + " </dev/null; echo $? >" +
                             test::shellQuoted(exitFile.string()) + ") &";
    size_t traced = serve->trace().size();
    ASSERT_EQ(std::system(background.c_str()), 0);
    ServeProcess::waitFor([&] { return serve->trace().find("post.dbo.qor_temp", traced) != std::string::npos; });
    serve->kill(SIGKILL);
    ServeProcess::waitFor([&] { return !readIfThere(exitFile).empty(); });

    EXPECT_EQ(test::readFile(exitFile), "1\n");
    auto err = test::readFile(dir.file("generate.err"));
    EXPECT_NE(err.find("The connection to the server was lost."), std::string::npos) << err;
    EXPECT_EQ(partFiles(home), std::vector<std::string>{});

    // serve comes back where the settings expect it.
    serve = std::make_unique<ServeProcess>(dir, home, "second", serve->port());
    auto again = run({"generate", "--workbook", workbook, "--kind", "MC", "--yes"});
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_FALSE(partFiles(home).empty());
}
