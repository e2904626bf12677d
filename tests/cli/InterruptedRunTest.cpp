// A generation stopped where nothing should stop it: killed at any moment, or out of disk space on
// a small file system. Whatever the moment, no file stands half-written under its final name, each
// working table holds all of a run's rows or none, the run lock is free, and the next run is right.
#include "ReadyHeadOffice.h"

#include "store/RunLock.h"
#include "support/CliRun.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include <signal.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pensora;

namespace {

class InterruptedRun : public test::ReadyHeadOffice {
protected:
    std::vector<std::string> generate() const
    {
        return {"generate", "--workbook", file("SSP_Beneficiaries_MC.xlsx"), "--kind", "MC", "--yes"};
    }

    std::map<std::string, long long> tableCounts()
    {
        std::map<std::string, long long> counts;
        for (const char* table : {"qor_temp", "state_temp", "state_master"})
            counts[table] = std::stoll(rows(std::string("select count(*) from post.dbo.") + table).at(0));
        return counts;
    }

    // What must hold after any stop; `whole` is what a completed run leaves in the tables.
    void expectNothingHalfDone(const std::map<std::string, long long>& whole)
    {
        for (const auto& entry : std::filesystem::directory_iterator(home)) {
            const auto name = entry.path().filename().string();
            if (entry.path().extension() == ".xml") {
                pugi::xml_document part;
                EXPECT_TRUE(part.load_file(entry.path().c_str())) << name << " is not a whole document";
            } else if (entry.path().extension() == ".txt" && entry.file_size() > 0) {
                EXPECT_TRUE(test::readFile(entry.path()).ends_with("\r\n")) << name << " ends in the middle of a line";
            }
        }
        for (const auto& [table, count] : tableCounts())
            EXPECT_TRUE(count == 0 || count == whole.at(table)) << table << " holds " << count << " rows";
        auto other = sql::EmbeddedServer::open(home / "embedded-server.db");
        EXPECT_NO_THROW(store::RunLock(*other, "a check")) << "the run lock was left held";
    }

    // The next run completes as the first did and leaves no temporary file behind.
    void expectTheNextRunRight(const std::string& firstOutput)
    {
        auto next = run(generate());
        ASSERT_EQ(next.exitCode, 0) << next.err;
        EXPECT_EQ(recordsLine(next.out), recordsLine(firstOutput));
        for (const auto& entry : std::filesystem::directory_iterator(home))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }

    // "N records in M part file(s):"
    static std::string recordsLine(const std::string& output)
    {
        size_t at = output.find(" records in ");
        if (at == std::string::npos)
            return {};
        size_t start = output.rfind('\n', at);
        return output.substr(start + 1, output.find('\n', at) - start - 1);
    }
};

// Starts the command line and kills it after `delay`; false when it had ended by then.
bool killedAfter(const std::string& commandLine, std::chrono::milliseconds delay)
{
    pid_t child = fork();
    if (child == 0) {
        setenv("PENSORA_SA_PASSWORD", "demo", 1);
        execl("/bin/sh", "sh", "-c", ("exec " + commandLine).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(delay);
    bool running = waitpid(child, nullptr, WNOHANG) == 0;
    if (running) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return running;
}

}  // namespace

TEST_F(InterruptedRun, AKillAtAnyMomentLeavesNothingHalfDoneAndTheNextRunRight)
{
    ASSERT_EQ(run(generate()).exitCode, 0);
    auto start = std::chrono::steady_clock::now();  // a warm run, as the killed ones are
    auto first = run(generate());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const auto whole = tableCounts();
    const std::string line = test::cliCommandLine(generate()) + " --home " +
                             test::shellQuoted(home.string()) + " >/dev/null 2>&1";

    int killed = 0;
    for (int step = 1; step <= 8; ++step) {
        auto delay = took * step / 10;
        SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " ms of a run of " +
                     std::to_string(took.count()) + " ms");
        killed += killedAfter(line, delay);
        expectNothingHalfDone(whole);
    }
    EXPECT_GT(killed, 0) << "no run was killed before it ended";
    expectTheNextRunRight(first.out);
}

// A file system of its own for the program folder, a little larger than what it holds: the run
// meets a full disk at the server's file, a part or a report, as the room left decides.
TEST_F(InterruptedRun, AFullDiskLeavesNothingHalfDoneAndTheNextRunRight)
{
    auto first = run(generate());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto whole = tableCounts();

    const auto full = dir.file("full");
    std::filesystem::create_directory(full);
    if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64m") != 0)
        GTEST_SKIP() << "this machine lets no test mount a file system";
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{full};
    std::filesystem::copy(home, full, std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(home);
    std::filesystem::create_directory_symlink(full, home);
    auto used = [&] {
        struct statvfs room {};
        statvfs(full.c_str(), &room);
        return static_cast<std::uintmax_t>(room.f_blocks - room.f_bfree) * room.f_frsize;
    };

    int refused = 0;
    for (std::uintmax_t room : {64u << 10, 256u << 10, 1024u << 10, 4096u << 10}) {
        SCOPED_TRACE(std::to_string(room >> 10) + " KB left");
        std::string size = "size=" + std::to_string(used() + room);
        ASSERT_EQ(mount("tmpfs", full.c_str(), "tmpfs", MS_REMOUNT, size.c_str()), 0);
        auto stopped = run(generate());
        ASSERT_EQ(mount("tmpfs", full.c_str(), "tmpfs", MS_REMOUNT, "size=64m"), 0);
        if (stopped.exitCode != 0) {
            ++refused;
            EXPECT_EQ(stopped.exitCode, 1) << stopped.err;
            EXPECT_TRUE(holds(stopped.out + stopped.err, "No space left on device")) << stopped.out << stopped.err;
        }
        expectNothingHalfDone(whole);
    }
    EXPECT_GT(refused, 0) << "no run met the full disk";
    expectTheNextRunRight(first.out);
}
