#include "support/TempDir.h"
#include "workbook/IsolatedCall.h"
#include "workbook/WorkbookError.h"

#include <gtest/gtest.h>

using namespace pensora::workbook;
using namespace std::chrono_literals;

namespace {

// The shell as the started program: each case is a script.
IsolatedCall::Answer runScript(const std::string& script, std::chrono::seconds limit = 5s,
                               const IsolatedCall::OnReady& onReady = {})
{
    return IsolatedCall::run("/bin/sh", {"-c", script}, limit, 64, onReady);
}

WorkbookError failureOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const WorkbookError& error) {
        return error;
    }
    return WorkbookError(WorkbookError::Kind::NoSuchSheet, "no failure");
}

}  // namespace

TEST(IsolatedCall, HandsOverTheProgramsAnswerAndWhatWasReadyBefore)
{
    // Writes into the answer memory at given places: the answer from byte 16, how much of it is
    // ready at 8, its final length at 0 (little-endian numbers).
    const std::string script = R"(
        put() { printf "$2" | dd of=/dev/fd/3 bs=1 seek="$1" conv=notrunc status=none; }
        put 16 'first,'; put 8 '\006'; sleep 1; put 22 'second'; put 0 '\014'
    )";
    std::string seen;
    auto answer = runScript(script, 5s, [&](std::string_view part) { seen = std::string(part); });
    EXPECT_EQ(answer.bytes(), "first,second");
    EXPECT_EQ(seen, "first,");
}

TEST(IsolatedCall, TurnsACrashAHangOrANonsenseAnswerIntoAnError)
{
    struct Case {
        const char* script;
        std::chrono::seconds limit;
        const char* message;
    } cases[] = {
        {"kill -SEGV $$", 5s, "its contents make the reader fail"},
        {"exit 1", 5s, "its contents make the reader fail"},
        // The started program itself hangs: a shell's child would outlive the kill and keep the
        // test's output open for its minute.
        {"exec sleep 60", 1s, "reading it did not come to an end"},
        {"printf '\\101' | dd of=/dev/fd/3 bs=1 seek=0 conv=notrunc status=none", 5s,
         "its reader gave a result that makes no sense"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto error = failureOf([&] { runScript(c.script, c.limit); });
        EXPECT_EQ(error.kind(), WorkbookError::Kind::Damaged);
        EXPECT_STREQ(error.what(), c.message);
    }
}

// A reader program missing or not executable is said plainly, with its path and the system's word.
TEST(IsolatedCall, SaysWhichProgramCannotBeStartedAndWhy)
{
    pensora::test::TempDir dir;
    pensora::test::writeFile(dir.file("not-a-program"), "data");
    struct Case {
        std::filesystem::path program;
        const char* why;
    } cases[] = {{dir.file("missing"), "No such file or directory"}, {dir.file("not-a-program"), "Permission denied"}};
    for (const auto& c : cases) {
        auto error = failureOf([&] { IsolatedCall::run(c.program, {}, 5s, 64); });
        EXPECT_EQ(error.kind(), WorkbookError::Kind::CannotOpen);
        EXPECT_EQ(std::string(error.what()),
                  "the reader program " + c.program.string() + " cannot be started: " + c.why);
    }
}
