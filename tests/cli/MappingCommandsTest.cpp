// pensora-cli import-codes, match-ho, match-so and report mapping, run as a script runs them.
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pensora;

namespace {

class MappingCommands : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path home = dir.file("home");

    // Runs a command on the demo folder with no terminal to ask on.
    test::CliRun run(const std::string& words)
    {
        std::vector<std::string> split{"--home", home.string()};
        for (size_t start = 0, end; start < words.size(); start = end + 1) {
            end = std::min(words.find(' ', start), words.size());
            split.insert(split.end() - 2, words.substr(start, end - start));
        }
        return test::runCli(dir, split, "PENSORA_SA_PASSWORD=demo");
    }

    static bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

}  // namespace

TEST_F(MappingCommands, ImportTheHeadOfficeAndEverySubOfficeToAFullyMappedReport)
{
    ASSERT_EQ(run("demo-data --offices 4 --accounts 120 --seed 5").exitCode, 0);
    ASSERT_EQ(run("server-details --server EMBEDDED --save --yes").exitCode, 0);

    auto early = run("match-so --all --yes");
    EXPECT_EQ(early.exitCode, 2);
    EXPECT_TRUE(holds(early.err, "match-ho first")) << early.err;

    // The server details have loaded the list, so the import asks, and there is no terminal.
    auto unasked = run("import-codes");
    EXPECT_EQ(unasked.exitCode, 2);
    EXPECT_TRUE(holds(unasked.out, "Already Mapped FundaraPost Code and VAQ Code exists . Do you want to overwrite ?"))
        << unasked.out;
    EXPECT_TRUE(holds(unasked.err, "--yes")) << unasked.err;

    auto imported = run("import-codes --yes");
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_TRUE(holds(imported.out, "[Info Done] KIVO Data imported  Successfully.....\n4 offices loaded.")) << imported.out;

    auto wrongCode = run("match-ho --code 123 --yes");
    EXPECT_EQ(wrongCode.exitCode, 2);
    EXPECT_TRUE(holds(wrongCode.err, "No head office row of the list carries the code 123")) << wrongCode.err;

    auto ho = run("match-ho --yes");
    EXPECT_EQ(ho.exitCode, 0) << ho.err;
    EXPECT_TRUE(holds(ho.out, "Once Mapping is done.Modification not allowed. Confirm ?")) << ho.out;

    auto sos = run("match-so --all --yes");
    EXPECT_EQ(sos.exitCode, 0) << sos.err;
    size_t confirmed = 0;
    for (size_t at = 0; (at = sos.out.find("Confirmed ", at)) != std::string::npos; ++at)
        ++confirmed;
    EXPECT_EQ(confirmed, 3u) << sos.out;
    EXPECT_FALSE(holds(sos.out, "pending")) << sos.out;

    auto report = run("report mapping --show");
    EXPECT_EQ(report.exitCode, 0) << report.err;
    EXPECT_TRUE(holds(report.out, " Kivo VAQ Data Mapped with Fundara Post Code")) << report.out;
    EXPECT_FALSE(holds(report.out, "still not mapped")) << report.out;
    EXPECT_FALSE(holds(report.out, "Fundara Post Code Still")) << report.out;
    EXPECT_TRUE(std::filesystem::exists(home / "fundkivo.txt"));
}
