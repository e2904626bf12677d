#include "workbook/Cell.h"
#include "workbook/ExcelDate.h"
#include "workbook/NumberFormat.h"

#include <gtest/gtest.h>

using namespace pensora::workbook;
using pensora::sql::DateTime;

TEST(Cell, TurnsEveryTypeIntoTheTextCallersUse)
{
    struct Case {
        Cell cell;
        std::string text;
    } cases[] = {
        {Cell(), ""},
        {Cell::number(123456789), "123456789"},
        {Cell::number(7), "7"},
        {Cell::number(-7), "-7"},
        {Cell::number(-0.0), "0"},
        {Cell::number(1e20), "100000000000000000000"},
        {Cell::number(0.1), "0.1"},
        {Cell::number(55.5), "55.5"},
        {Cell::number(2.5e-7), "2.5e-07"},
        {Cell::number(1e300), "1e+300"},
        {Cell::text("  Shanti  Devi "), "  Shanti  Devi "},
        {Cell::date(DateTime{2017, 3, 1, 13, 5, 0}), "01/03/2017"},
        {Cell::dateTime(DateTime{2020, 1, 1, 18, 30, 15}), "01/01/2020 18:30:15"},
        {Cell::dateTime(DateTime{2021, 6, 30, 0, 0, 0}), "30/06/2021"},
        {Cell::boolean(true), "1"},
        {Cell::boolean(false), "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cell.toText(), c.text) << typeName(c.cell.type());
}

// A text lies in the cell up to 22 bytes and on the heap beyond; either way it must come back
// whole, through copies and moves, and leave nothing behind when its cell is overwritten.
TEST(Cell, KeepsTextsOfEveryLengthThroughCopiesAndMoves)
{
    for (size_t size : {0, 1, 21, 22, 23, 100, 40000}) {
        std::string text;  // with NULs among its letters
        for (size_t i = 0; i < size; ++i)
            text += i % 5 == 3 ? '\0' : static_cast<char>('a' + i % 26);
        Cell original = Cell::text(text);
        Cell copied = original;
        Cell assigned = Cell::number(1);
        assigned = copied;
        Cell moved = std::move(copied);
        EXPECT_EQ(original.asText(), text) << size;
        EXPECT_EQ(assigned.asText(), text) << size;
        EXPECT_EQ(moved.asText(), text) << size;
        EXPECT_EQ(moved, original) << size;
        EXPECT_EQ(original.heapBytes(), text.size() > 22 ? text.size() : 0) << size;
        assigned = Cell::text("short");
        moved = Cell::boolean(true);
        EXPECT_EQ(assigned.toText(), "short");
        EXPECT_EQ(moved.toText(), "1");
        EXPECT_EQ(original.toText(), text) << size;
    }
}

TEST(Cell, ComparesByTypeAndValue)
{
    const DateTime noon{2024, 2, 29, 12, 0, 0};
    EXPECT_EQ(Cell::dateTime(noon).asDateTime(), noon);
    EXPECT_EQ(Cell::date(noon).asDateTime(), (DateTime{2024, 2, 29}));
    EXPECT_EQ(Cell::dateTime(DateTime{9999, 12, 31, 23, 59, 59}).asDateTime(), (DateTime{9999, 12, 31, 23, 59, 59}));
    EXPECT_NE(Cell::date(DateTime{2024, 2, 29}), Cell::dateTime(DateTime{2024, 2, 29}));
    EXPECT_NE(Cell::text("1"), Cell::number(1));
    EXPECT_NE(Cell::text("1"), Cell::boolean(true));
    EXPECT_NE(Cell::text(std::string(30, 'x')), Cell::text(std::string(30, 'x') + "y"));
    EXPECT_NE(Cell(), Cell::text(""));
    EXPECT_EQ(Cell::number(-0.0), Cell::number(0));
    EXPECT_EQ(Cell::text("7").asNumber(), 0.0) << "a value is read only as its own type";
}

TEST(Cell, RefusesNumbersNoSpreadsheetHolds)
{
    EXPECT_TRUE(Cell::number(std::numeric_limits<double>::quiet_NaN()).isEmpty());
    EXPECT_TRUE(Cell::number(std::numeric_limits<double>::infinity()).isEmpty());
}

TEST(NumberFormat, ToldApartByTheDateAndTimePartsTheyShow)
{
    struct Case {
        const char* code;
        NumberFormat format;
    } cases[] = {
        {"General", NumberFormat::Number},     {"0.00", NumberFormat::Number},
        {"0.0%", NumberFormat::Number},        {"0.00E+00", NumberFormat::Number},
        {"d", NumberFormat::Number},           {"yyyy", NumberFormat::Number},
        {"\"Day\" d", NumberFormat::Number},   {"0 \"days\"", NumberFormat::Number},
        {"#,##0 \"dh\"", NumberFormat::Number}, {"DD/MM/YYYY", NumberFormat::Date},
        {"d-mmm", NumberFormat::Date},         {"mmm-yy", NumberFormat::Date},
        {"dd\\-mm\\-yyyy", NumberFormat::Date}, {"[$-409]mmmm d, yyyy;@", NumberFormat::Date},
        {"[Red]d/m/y", NumberFormat::Date},    {"HH:MM:SS", NumberFormat::Time},
        {"mm:ss", NumberFormat::Time},         {"[h]:mm", NumberFormat::Time},
        {"[mm]:ss", NumberFormat::Time},       {"hh:mm AM/PM", NumberFormat::Time},
        {"dd/mm/yyyy hh:mm", NumberFormat::DateTime},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classifyFormatCode(c.code), c.format) << c.code;
    EXPECT_EQ(classifyBuiltInFormat(14), NumberFormat::Date);
    EXPECT_EQ(classifyBuiltInFormat(22), NumberFormat::DateTime);
    EXPECT_EQ(classifyBuiltInFormat(20), NumberFormat::Time);
    EXPECT_EQ(classifyBuiltInFormat(1), NumberFormat::Number);
}

TEST(ExcelDate, CountsDaysAsSpreadsheetsDo)
{
    struct Case {
        double serial;
        bool date1904;
        DateTime date;
    } cases[] = {
        {1, false, {1900, 1, 1}},          {59, false, {1900, 2, 28}},
        {61, false, {1900, 3, 1}},         {43831.75, false, {2020, 1, 1, 18, 0, 0}},
        {43831.99999, false, {2020, 1, 1, 23, 59, 59}}, {43831.999999999, false, {2020, 1, 2}},
        {73051, false, {2100, 1, 1}},      {401769, false, {3000, 1, 1}},
        {2958465, false, {9999, 12, 31}},  {0, true, {1904, 1, 1}},
        {1.5, true, {1904, 1, 2, 12, 0, 0}},
    };
    for (const auto& c : cases) {
        auto date = ExcelDate::fromSerial(c.serial, c.date1904);
        ASSERT_TRUE(date) << c.serial;
        EXPECT_EQ(*date, c.date) << c.serial << " is " << date->iso();
    }
    EXPECT_FALSE(ExcelDate::fromSerial(-1, false));
    EXPECT_FALSE(ExcelDate::fromSerial(2958466, false));
    EXPECT_EQ(ExcelDate::cell(2958466, NumberFormat::Date, false), Cell::number(2958466));
    EXPECT_EQ(ExcelDate::cell(43831.75, NumberFormat::Time, false),
              Cell::dateTime(DateTime{1899, 12, 30, 18, 0, 0}));
}

TEST(ExcelDate, RecoversTheTrueDateFromFreeXlsCount)
{
    // FreeXL takes 2100 for a leap year: 73110 shows there as 28/02/2100 + 1 = "2100-02-29".
    struct Case {
        int year, month, day;
        double serial;
    } cases[] = {
        {1900, 1, 1, 1}, {1900, 2, 29, 60}, {1900, 3, 1, 61}, {2020, 1, 1, 43831},
        {2100, 2, 29, 73110}, {2999, 12, 25, 401769}, {9999, 11, 1, 2958465},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExcelDate::serialOfFreeXlDate(c.year, c.month, c.day, false), c.serial) << c.year;
    EXPECT_LT(ExcelDate::serialOfFreeXlDate(2020, 13, 1, false), 0);
}
