#include "app/OfficeCodeList.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace pensora;
using app::OfficeCodeList::readLines;

TEST(OfficeCodeListRead, LineEndsOfEveryKindAndAByteOrderMark)
{
    test::TempDir folder;
    test::writeFile(folder.file("list.csv"), "\xEF\xBB\xBF" "a,b\r\nc\n\nd\re\r\n");
    EXPECT_EQ(readLines(folder.file("list.csv")), (std::vector<std::string>{"a,b", "c", "", "d", "e"}));
}

TEST(OfficeCodeListRead, Utf8IsKeptAndWindows1252IsConverted)
{
    test::TempDir folder;
    test::writeFile(folder.file("utf8.csv"), "Ko\xC3\xA7i, \xE2\x82\xAC");
    EXPECT_EQ(readLines(folder.file("utf8.csv")), (std::vector<std::string>{"Ko\xC3\xA7i, \xE2\x82\xAC"}));
    // 0xE7 alone is no UTF-8: the whole file is read as Windows-1252 (0x80 is the euro sign).
    test::writeFile(folder.file("ansi.csv"), "Ko\xE7i,\x80,\x92");
    EXPECT_EQ(readLines(folder.file("ansi.csv")),
              (std::vector<std::string>{"Ko\xC3\xA7i,\xE2\x82\xAC,\xE2\x80\x99"}));
}

TEST(OfficeCodeListRead, AMissingFileIsAnErrorNamingIt)
{
    test::TempDir folder;
    try {
        readLines(folder.file("NregFundaraCodes.csv"));
        FAIL() << "no error";
    } catch (const app::OfficeCodeList::Error& error) {
        EXPECT_NE(std::string(error.what()).find("NregFundaraCodes.csv"), std::string::npos);
    }
}
