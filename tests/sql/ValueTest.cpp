#include "sql/SqlText.h"
#include "sql/Utf8.h"
#include "sql/Value.h"

#include <gtest/gtest.h>

using namespace pensora::sql;

TEST(Value, TextConversions)
{
    EXPECT_EQ(Value().toText(), "");
    EXPECT_EQ(Value(std::int64_t{123456789}).toText(), "123456789");
    EXPECT_EQ(Value(0.1).toText(), "0.1");
    EXPECT_EQ(Value(12.0).toText(), "12");
    EXPECT_EQ(Value("Town HO             ").toText(), "Town HO             ");
    EXPECT_EQ(Value("  Town HO  ").toTrimmedText(), "Town HO");
    EXPECT_EQ(Value(DateTime{2026, 12, 5}).toText(), "05/12/2026");
    EXPECT_EQ(Value(DateTime{2026, 12, 5, 14, 3, 9}).toText(), "05/12/2026 14:03:09");
}

TEST(Value, NumbersFromText)
{
    EXPECT_EQ(Value(" 00123 ").toInteger(), 123);
    EXPECT_EQ(Value("12A4").toInteger(), std::nullopt);
    EXPECT_EQ(Value("").toInteger(), std::nullopt);
    EXPECT_EQ(Value(7.0).toInteger(), 7);
    EXPECT_EQ(Value("2.5").toDouble(), 2.5);
}

TEST(DateTime, ParsesTheFormsServersTake)
{
    struct Case {
        const char* text;
        std::optional<DateTime> expected;
    };
    const Case cases[] = {
        {"2026-12-05", DateTime{2026, 12, 5}},
        {"2026-12-05 10:20:30.000", DateTime{2026, 12, 5, 10, 20, 30}},
        {"2026-12-05T10:20", DateTime{2026, 12, 5, 10, 20, 0}},
        {"12/05/2026", DateTime{2026, 12, 5}},  // month first, as SQL Server reads it
        {"25/12/2026", DateTime{2026, 12, 25}},  // 25 cannot be a month
        {"2026-02-29", std::nullopt},
        {"2024-02-29", DateTime{2024, 2, 29}},
        {"05/12/26", std::nullopt},
        {"tomorrow", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTime::parse(c.text), c.expected) << c.text;
}

TEST(SqlText, QuotesAndIdentifiers)
{
    EXPECT_EQ(quoted("D'Souza Nagar"), "D''Souza Nagar");
    EXPECT_EQ(quoted("plain"), "plain");
    EXPECT_TRUE(isPlainIdentifier("so_1$#@"));
    EXPECT_FALSE(isPlainIdentifier("1so"));
    EXPECT_FALSE(isPlainIdentifier("so1; drop table x"));
    EXPECT_FALSE(isPlainIdentifier(""));
}

TEST(SqlText, DatabaseNamesAreWrittenDelimitedWhenTheyAreNoRegularIdentifier)
{
    const std::pair<const char*, const char*> cases[] = {
        {" so1 ", "so1"},     {"So_1$#@", "So_1$#@"}, {"select", "[select]"}, {"Trigger", "[Trigger]"},
        {"old-db", "[old-db]"}, {"@x", "[@x]"},       {"#t", "[#t]"},         {"1so", "[1so]"},
        {"x]", "[x]]]"},        {"so 1", "[so 1]"},   {"\xE0\xA4\xA8\xE0\xA4\x97\xE0\xA4\xB0", "[\xE0\xA4\xA8\xE0\xA4\x97\xE0\xA4\xB0]"},
    };
    for (const auto& [name, written] : cases)
        EXPECT_EQ(databaseName(name), written) << name;
    EXPECT_THROW(databaseName("  "), std::invalid_argument);
}

TEST(SqlText, LiteralsHoldingUnicodeAreSentAsNLiterals)
{
    const std::string ram = "\xE0\xA4\xB0\xE0\xA4\xBE\xE0\xA4\xAE";  // Devanagari
    const std::pair<std::string, std::string> cases[] = {
        {"insert into t values ('" + ram + "','x')", "insert into t values (N'" + ram + "','x')"},
        {"select 1 where a = N'" + ram + "' or b = n'" + ram + "'", "select 1 where a = N'" + ram + "' or b = n'" + ram + "'"},
        {"select 'D''Souza " + ram + "' from [" + ram + "'] -- '" + ram + "'", "select N'D''Souza " + ram + "' from [" + ram + "'] -- '" + ram + "'"},
        {"select 1 where a IN'" + ram + "' /* '" + ram + "' */", "select 1 where a IN N'" + ram + "' /* '" + ram + "' */"},
        {"select \"" + ram + "'\" from t where x = 'plain'", "select \"" + ram + "'\" from t where x = 'plain'"},
    };
    for (const auto& [statement, sent] : cases)
        EXPECT_EQ(withUnicodeLiterals(statement), sent) << statement;
}

TEST(Utf8, EncodesEveryPlaneAndReplacesWhatUtf8CannotCarry)
{
    struct Case {
        char32_t code;
        const char* expected;
    };
    const Case cases[] = {
        {U'A', "A"}, {0xE9, "\xC3\xA9"}, {0x20AC, "\xE2\x82\xAC"}, {0x1F600, "\xF0\x9F\x98\x80"},
        {0xD800, "\xEF\xBF\xBD"}, {0x110000, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendUtf8(out, c.code);
        EXPECT_EQ(out, c.expected) << static_cast<unsigned>(c.code);
    }
}
