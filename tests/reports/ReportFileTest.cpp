#include "reports/ReportFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pensora;

// Whatever stops a report, the name holds the earlier report whole or nothing, and the error
// says what the disk said.
TEST(ReportFile, AFailedWriteLeavesTheEarlierReportAndNamesTheDisksError)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& temporary)> prepare;
        size_t lines;
        bool closes;
        std::string error;  // a part of the failure's message, empty when none
    } cases[] = {
        // /dev/full answers every write as a full disk does.
        {"a full disk", [](const auto& temporary) { std::filesystem::create_symlink("/dev/full", temporary); }, 20000,
         true, "No space left on device"},
        {"a run that stops before closing", [](const auto&) {}, 10, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        auto path = folder.file("Missing_in_StateData_20250101120000.txt");
        test::writeFile(path, "earlier\r\n");
        c.prepare(folder.file("Missing_in_StateData_20250101120000.txt.tmp"));
        std::string error;
        try {
            reports::ReportFile report(path);
            for (size_t i = 0; i < c.lines; ++i)
                report.line(std::string(60, 'x'));
            if (c.closes)
                report.close();
        } catch (const reports::ReportFileError& failure) {
            error = failure.what();
        }
        if (c.error.empty()) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        }
        EXPECT_EQ(test::readFile(path), "earlier\r\n");
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{path.filename().string()});
    }
}
