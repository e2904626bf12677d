#include "support/TempDir.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorkbookReader.h"

#include <xlsxwriter.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace pensora::workbook;
using pensora::sql::DateTime;
using Kind = WorkbookError::Kind;

namespace {

const std::filesystem::path fixtures = std::filesystem::path(PENSORA_TEST_DATA) / "workbook";
const std::filesystem::path samples = std::filesystem::path(PENSORA_TEST_DATA) / "xls-samples";

Sheet read(const std::string& name, const std::string& sheet = "Sheet1")
{
    return WorkbookReader().readSheet(fixtures / name, sheet);
}

std::string rowText(const Sheet& sheet, const Row& row)
{
    std::string out;
    for (size_t column = 0; column < sheet.width; ++column)
        out += (column ? "|" : "") + row[column].toText();
    return out;
}

}  // namespace

TEST(WorkbookReader, ReadsTheMcLayoutWithTypedCells)
{
    for (const char* file : {"mc.xls", "mc.xlsx"}) {
        SCOPED_TRACE(file);
        Sheet sheet = read(file);
        EXPECT_EQ(sheet.name, "Sheet1");
        ASSERT_EQ(sheet.width, 14u);
        EXPECT_EQ(sheet.headings.front(), "District");
        EXPECT_EQ(sheet.headings[2], "ward");
        EXPECT_EQ(sheet.headings.back(), "YEAR_OF_ENR");
        ASSERT_EQ(sheet.rows.size(), 5u);
        EXPECT_EQ(rowText(sheet, sheet.rows[0]),
                  "Hamirpur|7|Ward 1|Hamirpur MC|10401|Old Age Pension|1|100001|Ram Lal|Sita Ram|M|67|Jan|2015");
        EXPECT_EQ(sheet.rows[0][1], Cell::number(7));
        EXPECT_EQ(sheet.rows[1][1], Cell::text("07"));
        EXPECT_EQ(sheet.rows[1][12].toText(), "2.5");
        EXPECT_TRUE(sheet.rows[2].isEmpty()) << "a blank row in the middle stays";
        EXPECT_EQ(sheet.rows[3][12], Cell::date(DateTime{2017, 3, 1}));
        EXPECT_EQ(sheet.rows[3][8].toText(), "Bir Singh O'Neil");
        EXPECT_EQ(sheet.rows[4][7].toText(), "123456789");
        EXPECT_EQ(sheet.rows[4][8].toText(), "Shanti  Devi ");
    }
}

TEST(WorkbookReader, ReadsTheSameRowsFromBothFormats)
{
    struct Case {
        const char* stem;
        const char* sheet;
    } cases[] = {{"mc", "Sheet1"},         {"village", "Sheet1"},      {"types", "Types"},
                 {"ward-heading", "Sheet1"}, {"text-ben-id", "Sheet1"}, {"long-gender", "Sheet1"},
                 {"without-mc-code", "Sheet1"}, {"both-kinds", "Sheet1"}, {"empty-sheet", "Sheet1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        Sheet xls = read(std::string(c.stem) + ".xls", c.sheet);
        Sheet xlsx = read(std::string(c.stem) + ".xlsx", c.sheet);
        EXPECT_EQ(xls.headings, xlsx.headings);
        EXPECT_EQ(xls.width, xlsx.width);
        EXPECT_EQ(xls.rows, xlsx.rows);
    }
}

TEST(WorkbookReader, ToldDatesTimesAndNumbersApartByTheirFormats)
{
    for (const char* file : {"types.xls", "types.xlsx"}) {
        SCOPED_TRACE(file);
        Sheet sheet = read(file, "types");
        ASSERT_EQ(sheet.rows.size(), 13u);
        auto cell = [&](size_t row, size_t column) { return sheet.rows[row][column]; };
        EXPECT_EQ(cell(2, 1).toText(), "100000000000000000000");
        EXPECT_EQ(cell(3, 1), Cell::text("  padded  "));
        EXPECT_EQ(cell(3, 2), Cell::text("Ümlaut ✓"));
        EXPECT_EQ(cell(4, 1), Cell::text("007"));
        EXPECT_TRUE(sheet.rows[5].isEmpty());
        EXPECT_EQ(cell(6, 2), Cell::date(DateTime{1999, 12, 31}));
        EXPECT_EQ(cell(7, 1), Cell::dateTime(DateTime{2020, 1, 1, 18, 30, 15}));
        EXPECT_EQ(cell(7, 2).type(), CellType::DateTime);
        EXPECT_EQ(cell(8, 1), Cell::dateTime(DateTime{1899, 12, 30, 18, 0, 0}));
        EXPECT_EQ(cell(9, 1), Cell::date(DateTime{2150, 7, 4})) << "a date beyond 2100 keeps its day";
        EXPECT_EQ(cell(9, 2), Cell::number(43831.75)) << "a format naming only the day is no date";
        EXPECT_EQ(cell(10, 2), Cell::number(0.25));
        EXPECT_EQ(rowText(sheet, sheet.rows[12]), "last||x");
    }
}

TEST(WorkbookReader, ReadsWhatOnlyHandWrittenPackagesHold)
{
    Sheet sheet = read("handmade.xlsx", "SHEET1");
    EXPECT_EQ(sheet.headings, (std::vector<std::string>{"District", "Ben_ID", "F3", "Note"}));
    ASSERT_EQ(sheet.rows.size(), 4u) << "the empty row 7 at the end is no row";
    EXPECT_EQ(sheet.rows[0][0], Cell::text("Hamirpur"));
    EXPECT_EQ(sheet.rows[0][1], Cell::number(100001));
    EXPECT_EQ(sheet.rows[0][2], Cell::boolean(true));
    EXPECT_TRUE(sheet.rows[0][3].isEmpty()) << "an error value reads as empty";
    EXPECT_TRUE(sheet.rows[1].isEmpty());
    EXPECT_EQ(sheet.rows[2][0], Cell::text("  "));
    EXPECT_EQ(sheet.rows[2][1], Cell::date(DateTime{1904, 1, 1}));
    EXPECT_EQ(sheet.rows[2][2], Cell::date(DateTime{1904, 1, 2}));
    EXPECT_EQ(sheet.rows[2][3], Cell::dateTime(DateTime{1904, 1, 2, 12, 0, 0}));
    EXPECT_EQ(sheet.rows[3][0], Cell::text("District"));
    EXPECT_EQ(sheet.rows[3][1], Cell::text("line\rbreak & more"));
    EXPECT_EQ(sheet.rows[3][3], Cell::number(-25));
    EXPECT_EQ(WorkbookReader().sheetNames(fixtures / "handmade.xlsx"), (std::vector<std::string>{"Chart", "Sheet1"}));
}

TEST(WorkbookReader, FindsTheSheetWithoutRegardToCaseAndTheFormatByContent)
{
    EXPECT_EQ(read("village.xls").name, "sheet1");
    EXPECT_EQ(read("mc.xlsx", "notes").rows.size(), 0u);
    pensora::test::TempDir dir;
    std::filesystem::copy_file(fixtures / "mc.xlsx", dir.file("really-xlsx.xls"));
    std::filesystem::copy_file(fixtures / "mc.xls", dir.file("really-xls.xlsx"));
    EXPECT_EQ(WorkbookReader().readSheet(dir.file("really-xlsx.xls"), "Sheet1").rows, read("mc.xlsx").rows);
    EXPECT_EQ(WorkbookReader().readSheet(dir.file("really-xls.xlsx"), "Sheet1").rows, read("mc.xls").rows);
}

TEST(WorkbookReader, GivesEachFaultItsOwnError)
{
    struct Case {
        std::filesystem::path file;
        Kind kind;
        std::string message;
    } cases[] = {
        {fixtures / "other-sheet.xls", Kind::NoSuchSheet, "has no sheet named Sheet1."},
        {fixtures / "other-sheet.xlsx", Kind::NoSuchSheet, "has no sheet named Sheet1."},
        {fixtures / "password.xls", Kind::PasswordProtected, "is protected by a password"},
        {fixtures / "password.xlsx", Kind::PasswordProtected, "is protected by a password"},
        {fixtures / "damaged.xls", Kind::Damaged, "is damaged and cannot be read"},
        {fixtures / "damaged.xlsx", Kind::Damaged, "is damaged and cannot be read"},
        // Found by fuzzing: FreeXL reads past a buffer converting this file's texts.
        {fixtures / "freexl-overread.xls", Kind::Damaged, "is damaged and cannot be read"},
        {fixtures / "not-a-workbook.xls", Kind::NotAWorkbook, "is not an Excel workbook"},
        {fixtures / "missing.xls", Kind::CannotOpen, "cannot be opened"},
        {fixtures, Kind::CannotOpen, "cannot be opened"},
        {samples / "biff4_no_format_no_window2.xls", Kind::UnsupportedFormat, "older than Excel 97"},
        {samples / "Formate.xls", Kind::Damaged, "no sheet in it can be read"},
        {fixtures / "control-character.xls", Kind::ForbiddenCharacter,
         "the cell I3 (row 3, column I) holds the control character 0x01, which an XML file cannot carry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        try {
            WorkbookReader().readSheet(c.file, "Sheet1");
            ADD_FAILURE() << "read without error";
        } catch (const WorkbookError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.file.filename().string()), std::string::npos) << error.what();
        }
    }
}

TEST(WorkbookReader, RefusesASheetBeyondTheCellLimit)
{
    ReadLimits limits;
    limits.maxCells = 20;
    EXPECT_THROW(WorkbookReader(limits).readSheet(fixtures / "mc.xlsx", "Sheet1"), WorkbookError);
    EXPECT_THROW(WorkbookReader(limits).readSheet(fixtures / "mc.xls", "Sheet1"), WorkbookError);
    limits = {};
    limits.maxPartBytes = 1000;
    EXPECT_THROW(WorkbookReader(limits).readSheet(fixtures / "mc.xlsx", "Sheet1"), WorkbookError);
}

// Real workbooks written by spreadsheet programs: every sheet reads, or gives a WorkbookError.
TEST(WorkbookReader, ReadsTheSampleWorkbooksOfSpreadsheetPrograms)
{
    WorkbookReader reader;
    int sheetsRead = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
        auto extension = entry.path().extension();
        if (extension != ".xls" && extension != ".xlsx")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::vector<std::string> names;
        try {
            names = reader.sheetNames(entry.path());
        } catch (const WorkbookError&) {
            continue;
        }
        for (const auto& name : names) {
            reader.readSheet(entry.path(), name);
            ++sheetsRead;
        }
    }
    EXPECT_GE(sheetsRead, 20);

    Sheet ragged = reader.readSheet(samples / "ragged.xls", "Sheet1");
    EXPECT_EQ(ragged.headings, (std::vector<std::string>{"a", "b", "c", "F4"}));
    ASSERT_EQ(ragged.rows.size(), 4u);
    EXPECT_EQ(rowText(ragged, ragged.rows[2]), "g|h|I|j");
    EXPECT_EQ(rowText(ragged, ragged.rows[3]), "k|||l");
    Sheet cyrillic = reader.readSheet(samples / "formula_test_sjmachin.xls", "Sheet1");
    EXPECT_EQ(cyrillic.rows[0][1].toText(), "МОСКВА Москва");
    Sheet profiles = reader.readSheet(samples / "profiles.xls", "AXISDEF");
    EXPECT_EQ(rowText(profiles, profiles.rows[0]), "P8.2|1|100");
    Sheet named = reader.readSheet(samples / "namesdemo.xls", "Sheet3");
    EXPECT_EQ(named.headings.back(), "Year Tot");
}

// Every file the program writes from a sheet is XML: a character XML 1.0 cannot carry refuses the
// sheet where it stands, the headings included; tab, line feed and carriage return are text.
TEST(WorkbookReader, RefusesACellHoldingACharacterXmlCannotCarryNamingItsRowAndColumn)
{
    pensora::test::TempDir dir;
    struct Case {
        const char* text;
        lxw_row_t row;
        lxw_col_t column;
        std::string refusal;  // empty: read
    } cases[] = {
        {"Ram\x1fLal", 6, 27, "the cell AB7 (row 7, column AB) holds the control character 0x1F"},
        {"Ben\x02ID", 0, 0, "the cell A1 (row 1, column A) holds the control character 0x02"},
        {"Ram\tLal\r\nSingh", 3, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        auto file = dir.file("control.xlsx");
        lxw_workbook* book = workbook_new(file.c_str());
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
        worksheet_write_string(sheet, 0, 1, "Name", nullptr);
        worksheet_write_string(sheet, c.row, c.column, c.text, nullptr);
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
        try {
            auto read = WorkbookReader().readSheet(file, "Sheet1");
            EXPECT_TRUE(c.refusal.empty());
            EXPECT_EQ(read.rows.at(c.row - 1)[c.column].asText(), c.text);
        } catch (const WorkbookError& error) {
            EXPECT_EQ(error.kind(), Kind::ForbiddenCharacter);
            EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
            EXPECT_FALSE(c.refusal.empty()) << error.what();
        }
    }
}

// Each limit refuses the workbook as the reader comes to it, before it holds what is over it,
// and says where: the cell, the shared text, the sheet or the part.
TEST(WorkbookReader, RefusesATextASheetOrAPartBeyondItsLimitNamingIt)
{
    pensora::test::TempDir dir;
    struct Case {
        const char* name;
        bool inlineStrings;  // libxlsxwriter's constant-memory mode writes texts into the cells
        size_t textLength, rows;
        void (*limit)(ReadLimits&);
        std::string refusal;  // empty: read
    } cases[] = {
        {"a shared text over the limit", false, 101, 1, [](ReadLimits& l) { l.maxTextBytes = 100; },
         "the shared text 1 holds a text longer than a cell can"},
        {"a cell's own text over the limit", true, 101, 1, [](ReadLimits& l) { l.maxTextBytes = 100; },
         "the cell I5 holds a text longer than a cell can"},
        {"a text at the limit", true, 100, 1, [](ReadLimits& l) { l.maxTextBytes = 100; }, ""},
        {"cells taking more memory than allowed", true, 40, 200, [](ReadLimits& l) { l.maxHeldBytes = 8000; },
         "the sheet Sheet1 takes more memory than the program reads a sheet into"},
        {"shared texts taking more memory than allowed", false, 40, 200, [](ReadLimits& l) { l.maxHeldBytes = 8000; },
         "its shared texts take more memory than the program reads a sheet into"},
        {"a part held whole over its limit", false, 5, 1, [](ReadLimits& l) { l.maxDocumentPartBytes = 200; },
         "unpacks to more than a workbook can hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = dir.file("limits.xlsx");
        lxw_workbook_options options{};
        options.constant_memory = c.inlineStrings ? LXW_TRUE : LXW_FALSE;
        lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
        worksheet_write_string(sheet, 0, 8, "Name", nullptr);
        for (size_t row = 0; row < c.rows; ++row) {
            std::string text(c.textLength, 'A');
            text.replace(0, std::to_string(row).size(), std::to_string(row));  // each text its own
            worksheet_write_string(sheet, static_cast<lxw_row_t>(4 + row), 8, text.c_str(), nullptr);
        }
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
        ReadLimits limits;
        c.limit(limits);
        try {
            auto read = WorkbookReader(limits).readSheet(file, "Sheet1");
            EXPECT_TRUE(c.refusal.empty());
            EXPECT_EQ(read.rows.at(3)[8].asText().size(), c.textLength);
        } catch (const WorkbookError& error) {
            EXPECT_EQ(error.kind(), Kind::Damaged);
            EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
            EXPECT_FALSE(c.refusal.empty()) << error.what();
        }
    }
}
