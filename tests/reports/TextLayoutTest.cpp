#include "reports/ReportFile.h"
#include "reports/TextLayout.h"
#include "sql/Value.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace pensora;
using reports::TextLayout;

namespace {

struct AlignCase {
    std::string text;
    std::size_t width;
    std::string left;
    std::string right;
};

TEST(TextLayout, AlignsInWidthAndWritesLongerValuesWhole)
{
    const AlignCase cases[] = {
        {"", 3, "   ", "   "},
        {"ab", 5, "ab   ", "   ab"},
        {"abcde", 5, "abcde", "abcde"},
        // Longer than the field: whole, no padding, nothing lost.
        {"1234567890123", 12, "1234567890123", "1234567890123"},
        // Widths count characters: two Devanagari letters are two columns, six bytes.
        {"\u0930\u093E", 4, "\u0930\u093E  ", "  \u0930\u093E"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextLayout::left(c.text, c.width), c.left) << c.text;
        EXPECT_EQ(TextLayout::right(c.text, c.width), c.right) << c.text;
    }
}

TEST(TextLayout, CutsByCharactersNeverInsideOne)
{
    EXPECT_EQ(TextLayout::cut("RAMESH KUMAR SINGH SON OF LATE SHRI HARI SINGH", 35),
              "RAMESH KUMAR SINGH SON OF LATE SHRI");
    EXPECT_EQ(TextLayout::cut("short", 35), "short");
    EXPECT_EQ(TextLayout::cut("abc", 0), "");
    EXPECT_EQ(TextLayout::cut("\u0930\u093E\u092E", 2), "\u0930\u093E");
    EXPECT_EQ(TextLayout::length("\u0930\u093E\u092E x"), 5u);
}

TEST(TextLayout, SeparatorsAndDates)
{
    EXPECT_EQ(TextLayout::separator(3), "---");
    EXPECT_EQ(TextLayout::separator(88).size(), 88u);
    EXPECT_EQ(TextLayout::date(sql::DateTime{2016, 1, 5, 14, 30, 0}), "05/01/2016");
    EXPECT_EQ(TextLayout::date(sql::Value("2015-04-01")), "01/04/2015");
    EXPECT_EQ(TextLayout::date(sql::Value()), "");
}

TEST(ReportFile, ReplacesEarlierFileAndEndsLinesWithCrLf)
{
    test::TempDir dir;
    auto path = dir.file("r.txt");
    test::writeFile(path, "an earlier, longer report that must disappear\n");
    reports::ReportFile report(path);
    report.line("one");
    report.line();
    report.line("\u0930\u093E");
    report.close();
    EXPECT_EQ(test::readFile(path), "one\r\n\r\n\u0930\u093E\r\n");
}

TEST(ReportFile, RefusesAnUnwritablePathWithItsName)
{
    test::TempDir dir;
    auto path = dir.file("missing-folder") / "r.txt";
    try {
        reports::ReportFile report(path);
        FAIL() << "created a file in a missing folder";
    } catch (const reports::ReportFileError& error) {
        EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos);
    }
}

}  // namespace
