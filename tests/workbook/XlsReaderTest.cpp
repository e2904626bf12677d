#include "support/TempDir.h"
#include "workbook/WorkbookError.h"
#include "workbook/XlsReader.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <atomic>
#include <thread>

using namespace pensora::workbook;
using namespace std::chrono_literals;
using Kind = WorkbookError::Kind;

namespace {

const std::filesystem::path fixtures = std::filesystem::path(PENSORA_TEST_DATA) / "workbook";

ReadLimits shortLimits()
{
    ReadLimits limits;
    limits.timeLimit = 5s;
    return limits;
}

// Another thread of the program busy in the C library, as the desktop program's threads are: it
// takes and gives back the character-set converters' lock all the time. A reader forked from
// this process, not started afresh, inherited that lock held whenever the fork fell while the
// thread held it, and hung for good when FreeXL opened its converter.
class BusyNeighbour {
public:
    BusyNeighbour()
        : thread_([this] {
              while (!stop_) {
                  iconv_t converter = iconv_open("UTF-8", "CP1252");
                  if (converter != reinterpret_cast<iconv_t>(-1))
                      iconv_close(converter);
              }
          })
    {
    }
    ~BusyNeighbour()
    {
        stop_ = true;
        thread_.join();
    }
    BusyNeighbour(const BusyNeighbour&) = delete;
    BusyNeighbour& operator=(const BusyNeighbour&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Runs the test's reads from another current folder, and goes back.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(before_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path before_;
};

WorkbookError failureOf(const std::filesystem::path& file, const std::string& sheet, const ReadLimits& limits)
{
    try {
        XlsReader::read(file, sheet, limits);
    } catch (const WorkbookError& error) {
        return error;
    }
    return WorkbookError(Kind::CannotOpen, "no failure");
}

}  // namespace

// With a bare fork, most runs hung at one read or another (about one read in twenty).
TEST(XlsReader, ReadsWhileAnotherThreadTakesTheLibrarysLocks)
{
    Sheet expected = XlsReader::read(fixtures / "mc.xls", "Sheet1", shortLimits());
    BusyNeighbour neighbour;
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(XlsReader::read(fixtures / "mc.xls", "Sheet1", shortLimits()).rows, expected.rows);
    }
}

// File and sheet names reach the reader as they are: blanks, quotes, shell characters, a leading
// dash that an option parser would take for an option.
TEST(XlsReader, TakesFileAndSheetNamesAsTheyAre)
{
    pensora::test::TempDir dir;
    auto folder = dir.file("a folder with 'quotes', \"double quotes\" and $(blanks)");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(fixtures / "mc.xls", folder / "--help; -mc.xls");
    Sheet expected = XlsReader::read(fixtures / "mc.xls", "Sheet1", shortLimits());
    EXPECT_EQ(XlsReader::read(folder / "--help; -mc.xls", "Sheet1", shortLimits()).rows, expected.rows);
    {
        InFolder inFolder(folder);
        EXPECT_EQ(XlsReader::sheetNames("--help; -mc.xls", shortLimits()), (std::vector<std::string>{"Sheet1", "Notes"}));
    }
    for (const char* sheet : {"--", "-h", "Sheet1 'one' \"two\" $three"}) {
        auto error = failureOf(fixtures / "mc.xls", sheet, shortLimits());
        EXPECT_EQ(error.kind(), Kind::NoSuchSheet);
        EXPECT_STREQ(error.what(), sheet);
    }
}

TEST(XlsReader, RefusesASheetBeyondTheRoomForItsAnswer)
{
    ReadLimits limits = shortLimits();
    limits.maxResultBytes = 200;
    auto error = failureOf(fixtures / "mc.xls", "Sheet1", limits);
    EXPECT_EQ(error.kind(), Kind::Damaged);
    EXPECT_STREQ(error.what(), "it holds more than a workbook can");
}
