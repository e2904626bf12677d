#include "nodal/FinacleImport.h"
#include "nodal/NodalFile.h"
#include "nodal/RowRules.h"
#include "sql/EmbeddedServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace pensora;
using namespace pensora::nodal;

TEST(StripSpecialCharacters, KeepsLettersDigitsAndSingleBlanksBetweenWords)
{
    const std::pair<const char*, const char*> cases[] = {
        {"RAM KUMAR", "RAM KUMAR"},
        {"D'SOUZA", "DSOUZA"},
        {"Zahir Khan", "Zahir Khan"},          // the capital Z and the lower case survive
        {"  Ram   Kumar  ", "Ram Kumar"},      // runs of blanks become one, none around the name
        {"A. K. Sharma-Rao", "A K SharmaRao"},  // signs dropped with nothing in their place
        {"Ram:;<=>?@Lal", "RamLal"},            // the signs between the digits and the capitals too
        {"Baldev Singh 2", "Baldev Singh 2"},
        {"राम", ""},
        {"'.'", ""},
    };
    for (const auto& [name, sent] : cases)
        EXPECT_EQ(RowRules::stripSpecialCharacters(name), sent) << name;
}

TEST(RowRules, NumbersAreDigitsOnlyAndDatesAreRealDaysWrittenDayFirst)
{
    EXPECT_TRUE(RowRules::isWholeNumber(" 0012345678 "));
    for (const char* notNumber : {"", "  ", "12.5", "-4", "1e5", "12 34", "12a"})
        EXPECT_FALSE(RowRules::isWholeNumber(notNumber)) << notNumber;

    EXPECT_EQ(RowRules::sheetDate("25/12/2025"), (sql::DateTime{2025, 12, 25}));
    EXPECT_EQ(RowRules::sheetDate(" 5/1/2026 "), (sql::DateTime{2026, 1, 5}));
    for (const char* notDate : {"31/02/2026", "2026-12-05", "12/05/26", "25/12/2025 10:00", "45000", "", "1/13/2026"})
        EXPECT_FALSE(RowRules::sheetDate(notDate)) << notDate;

    for (const char* mode : {"4", "5", "04", " 5 "})
        EXPECT_TRUE(RowRules::isPaymentMode(mode)) << mode;
    for (const char* mode : {"3", "45", "", "4.0", "6"})
        EXPECT_FALSE(RowRules::isPaymentMode(mode)) << mode;
}

namespace {

struct RowCase {
    const char* what;
    std::vector<std::optional<std::string>> values;  // the eight columns in tempdatam order
    bool nodalRefuses;
    bool finacleRefuses;
};

SheetRow rowOf(const RowCase& c)
{
    SheetRow row;
    for (size_t i = 0; i < ColumnCount; ++i)
        row.values[i] = c.values[i];
    return row;
}

}  // namespace

TEST(RowChecks, EachRunRefusesTheRowsItsChecksName)
{
    using V = std::optional<std::string>;
    const V none;
    //                  ben id      account        date          aadhaar          mode  code        name   SOLID
    const RowCase cases[] = {
        {"a good row", {"1234567", "5123456789", "25/12/2025", "123412341234", "4", "10010001", "Ram", "40001000"}, false, false},
        {"account of 9", {"1234567", "512345678", "25/12/2025", "123412341234", "4", "10010001", "Ram", "40001000"}, true, true},
        {"account of 11", {"1234567", "51234567890", "25/12/2025", "123412341234", "4", "10010001", "Ram", "40001000"}, true, true},
        {"letters in 10", {"1234567", "SB12345678", "25/12/2025", "123412341234", "4", "10010001", "Ram", "40001000"}, true, false},
        {"SOLID of 7", {"1234567", "5123456789", "25/12/2025", "123412341234", "4", "10010001", "Ram", "4000100"}, true, false},
        {"SOLID with letters", {"1234567", "5123456789", "25/12/2025", "123412341234", "5", "10010001", "Ram", "4000100A"}, true, false},
        {"no SOLID", {"1234567", "5123456789", "25/12/2025", "123412341234", "4", "10010001", "Ram", none}, true, true},
        {"mode 3", {"1234567", "5123456789", "25/12/2025", "123412341234", "3", "10010001", "Ram", "40001000"}, true, true},
        {"no mode", {"1234567", "5123456789", "25/12/2025", "123412341234", none, "10010001", "Ram", "40001000"}, true, true},
        {"beneficiary with letters", {"12A4567", "5123456789", "25/12/2025", "123412341234", "4", "10010001", "Ram", "40001000"}, true, true},
        {"no Aadhaar", {"1234567", "5123456789", "25/12/2025", "  ", "4", "10010001", "Ram", "40001000"}, true, true},
        {"no date", {"1234567", "5123456789", none, "123412341234", "4", "10010001", "Ram", "40001000"}, true, true},
        {"not a day", {"1234567", "5123456789", "31/02/2025", "123412341234", "4", "10010001", "Ram", "40001000"}, true, true},
        {"no office code", {"1234567", "5123456789", "25/12/2025", "123412341234", "4", none, "Ram", "40001000"}, false, true},
        {"no name", {"1234567", "5123456789", "25/12/2025", "123412341234", "4", "10010001", none, "40001000"}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NodalFile::invalid(rowOf(c)), c.nodalRefuses) << c.what;
        EXPECT_EQ(FinacleImport::invalid(rowOf(c)), c.finacleRefuses) << c.what;
    }
}

TEST(RowStatements, EverySheetValueEntersAsOneQuotedLiteral)
{
    SheetRow row;
    row.values = {"1234567", "5123456789", "25/12/2025", "1234'12341234", "4", "100'1", "D'Souza", "40001000"};
    std::string nodal = NodalFile::rowStatement(row);
    EXPECT_NE(nodal.find("'1234''12341234'"), std::string::npos) << nodal;
    EXPECT_NE(nodal.find("'DSouza'"), std::string::npos) << nodal;
    EXPECT_NE(nodal.find("'20251225'"), std::string::npos) << nodal;
    EXPECT_NE(nodal.find("'400010'"), std::string::npos) << nodal;  // so_code: the first six of the SOLID

    std::string mapping = FinacleImport::mappingStatement(row);
    EXPECT_EQ(mapping, "insert into nregavaq.dbo.finaclemaster values ('5123456789','40001000SB5123456789',"
                       "'5123456789','123456789','SBGEN','SBBAS','40001000','D''Souza')");
}

// SQL Server reads 'yyyymmdd' as the same day under every login language, where '01/05/2026' is
// 5 January under us_english and 1 May under British English, without an error.
TEST(RowRules, DatesGoToTheServerAsYyyymmddAndAreReadAsTheirDay)
{
    test::TempDir dir;
    auto server = sql::EmbeddedServer::open(dir.file("server.db"));
    server->execute("CREATE DATABASE post");
    server->execute("CREATE TABLE post.[dbo].[dates]( [d] [datetime] NULL) ON [PRIMARY]");
    for (sql::DateTime day : {sql::DateTime{2026, 1, 5}, sql::DateTime{2025, 12, 25}, sql::DateTime{2024, 2, 29}}) {
        std::string literal = RowRules::serverDate(day);
        char expected[16];
        std::snprintf(expected, sizeof expected, "%04d%02d%02d", day.year, day.month, day.day);
        EXPECT_EQ(literal, expected);
        server->execute("truncate table post.dbo.dates");
        server->execute("insert into post.dbo.dates values ('" + literal + "')");
        auto read = server->query("select d from post.dbo.dates");
        EXPECT_EQ(read->value(size_t{0}).toDateTime(), day) << literal;
    }
}
