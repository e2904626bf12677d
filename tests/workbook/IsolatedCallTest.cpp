#include "workbook/IsolatedCall.h"
#include "workbook/WorkbookError.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <thread>

using namespace pensora::workbook;
using namespace std::chrono_literals;

namespace {

std::string failureOf(const IsolatedCall::Work& work, std::chrono::seconds limit = 5s, std::uint64_t maxBytes = 64)
{
    try {
        IsolatedCall::run(work, limit, maxBytes);
    } catch (const WorkbookError& error) {
        EXPECT_EQ(error.kind(), WorkbookError::Kind::Damaged);
        return error.what();
    }
    return "no failure";
}

}  // namespace

TEST(IsolatedCall, HandsOverTheChildsAnswerAndWhatWasReadyBefore)
{
    std::string seen;
    auto answer = IsolatedCall::run(
        [](char* memory, std::uint64_t, std::atomic<std::uint64_t>& ready) {
            std::memcpy(memory, "first,second", 12);
            ready.store(6);
            std::this_thread::sleep_for(50ms);
            return std::uint64_t{12};
        },
        5s, 64, [&](std::string_view part) { seen = std::string(part); });
    EXPECT_EQ(answer.bytes(), "first,second");
    EXPECT_EQ(seen, "first,");
}

TEST(IsolatedCall, TurnsACrashAHangOrAnOversizedAnswerIntoAnError)
{
    EXPECT_EQ(failureOf([](char*, std::uint64_t, std::atomic<std::uint64_t>&) -> std::uint64_t {
                  std::raise(SIGSEGV);
                  return 0;
              }),
              "its contents make the reader fail");
    EXPECT_EQ(failureOf(
                  [](char*, std::uint64_t, std::atomic<std::uint64_t>&) -> std::uint64_t {
                      for (;;)
                          std::this_thread::sleep_for(1s);
                  },
                  1s),
              "reading it did not come to an end");
    EXPECT_EQ(failureOf([](char*, std::uint64_t, std::atomic<std::uint64_t>&) -> std::uint64_t { return 65; }),
              "it holds more than a workbook can");
    EXPECT_EQ(failureOf([](char*, std::uint64_t, std::atomic<std::uint64_t>&) -> std::uint64_t {
                  throw std::bad_alloc();
              }),
              "its contents make the reader fail");
}
