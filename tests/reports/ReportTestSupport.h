#pragma once

#include "ReportFixture.h"
#include "app/ProgramFolder.h"
#include "sql/EmbeddedServer.h"
#include "support/RecordingOperator.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pensora::test {

// A program folder of its own with the report fixture on an embedded server in it.
class ReportTest : public ::testing::Test {
protected:
    ReportTest()
    {
        app::ProgramFolder::set(home.path());
        buildReportFixture(connection());
    }

    sql::Connection& connection() { return *server; }

    TempDir home;
    decltype(sql::EmbeddedServer::open(std::filesystem::path())) server =
        sql::EmbeddedServer::open(home.file("embedded-server.db"));
    RecordingOperator person;
};

// The lines of a report file; every line must end with CR LF.
inline std::vector<std::string> reportLines(const std::filesystem::path& path)
{
    std::string text = readFile(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << path << ": the last line does not end with CR LF";
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (line.find('\n') != std::string::npos)
            ADD_FAILURE() << path << ": a line ends with LF alone: " << line;
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

// The lines of an expected file of tests/data/reports (kept with LF line ends to stay readable).
inline std::vector<std::string> expectedLines(const std::string& name)
{
    std::string text = readFile(std::filesystem::path(PENSORA_TEST_DATA) / "reports" / name);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

inline void expectReportEquals(const std::filesystem::path& actual, const std::string& expectedName)
{
    auto got = reportLines(actual);
    auto want = expectedLines(expectedName);
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        std::string g = i < got.size() ? got[i] : "<missing line>";
        std::string w = i < want.size() ? want[i] : "<no such line>";
        EXPECT_EQ(g, w) << expectedName << " line " << i + 1;
    }
}

}  // namespace pensora::test
