#include "tds/CodePage.h"

#include <gtest/gtest.h>

using namespace pensora::tds;

TEST(CodePage, Utf16RoundTripsEveryPlane)
{
    const std::string texts[] = {"", "plain", "D'Souza", "\xE0\xA4\xB0\xE0\xA4\xBE\xE0\xA4\xAE",  // राम
                                 "\xF0\x9F\x98\x80 \xC3\xA9"};
    for (const auto& text : texts)
        EXPECT_EQ(CodePage::fromUtf16(CodePage::toUtf16(text)), text);
    EXPECT_EQ(CodePage::toUtf16("\xF0\x9F\x98\x80"), std::string("\x3D\xD8\x00\xDE", 4));
}

TEST(CodePage, BrokenUtf16BecomesReplacementCharacters)
{
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(CodePage::fromUtf16(std::string("\x00\xD8\x41\x00", 4)), replacement + "A");  // lone high surrogate
    EXPECT_EQ(CodePage::fromUtf16(std::string("\x41\x00\x00\xDC", 4)), "A" + replacement);  // lone low surrogate
    EXPECT_EQ(CodePage::fromUtf16(std::string("\x41\x00\x42", 3)), "A" + replacement);      // half a unit
}

TEST(CodePage, Windows1252AsSqlServerConvertsIt)
{
    struct Case {
        const char* utf8;
        const char* cp1252;
    };
    const Case cases[] = {
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9 \x80"},      // in the code page
        {"\xC4\x81\xC5\x84", "an"},                        // ā ń: best fit
        {"\xE0\xA4\xB0\xE0\xA4\xBE", "??"},                // Devanagari: none
        {"\xF0\x9F\x98\x80", "?"},                         // outside the BMP
        {"a\xFF" "b", "a?b"},                              // not UTF-8 at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodePage::toCp1252(c.utf8), c.cp1252) << c.utf8;
    EXPECT_EQ(CodePage::fromCp1252("Caf\xE9 \x80\x81"), "Caf\xC3\xA9 \xE2\x82\xAC\xC2\x81");
}
