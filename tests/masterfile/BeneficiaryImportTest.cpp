#include "demo/BeneficiaryWorkbook.h"
#include "demo/Scenarios.h"
#include "masterfile/BeneficiaryImport.h"
#include "masterfile/PostDatabaseTest.h"
#include "sql/SqlError.h"
#include "store/WorkingTables.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace pensora;
using masterfile::BeneficiaryImport;
using masterfile::BeneficiaryImportResult;
using masterfile::LayoutOption;
using Message = test::RecordingOperator::Message;
using Outcome = BeneficiaryImportResult::Outcome;

namespace {

const std::filesystem::path fixtures = std::filesystem::path(PENSORA_TEST_DATA) / "workbook";
const char* const optionMismatch = "excel file data and option you selected is not matching hence exits...";

workbook::Cell text(const char* value) { return workbook::Cell::text(value); }

class BeneficiaryImportTest : public test::PostDatabaseTest {
protected:
    BeneficiaryImportTest() : PostDatabaseTest(store::WorkingTables::createStateTempAtStartup()) {}

    BeneficiaryImportResult import(const std::filesystem::path& file, LayoutOption option)
    {
        return BeneficiaryImport(*server, person).run(file, option);
    }

    // State_temp's rows, each as its 14 values joined by "|", NULL for a missing one.
    std::vector<std::string> stateTemp()
    {
        auto rows = server->query("select * from post.dbo.state_temp");
        std::vector<std::string> out;
        for (; !rows->atEnd(); rows->next()) {
            std::string line;
            for (size_t i = 0; i < rows->columns().size(); ++i)
                line += (i ? "|" : "") + (rows->value(i).isNull() ? std::string("NULL") : rows->value(i).toText());
            out.push_back(line);
        }
        return out;
    }

    // A sheet of the MC layout holding these rows.
    static workbook::Sheet mcSheet(workbook::Sheet::Rows rows)
    {
        workbook::Sheet sheet;
        sheet.name = "Sheet1";
        sheet.headings = BeneficiaryImport::mcHeadings();
        sheet.width = sheet.headings.size();
        sheet.rows = std::move(rows);
        return sheet;
    }
};

}  // namespace

TEST_F(BeneficiaryImportTest, LoadsTheMcWorkbookInEitherFormat)
{
    for (const char* file : {"mc.xls", "mc.xlsx"}) {
        SCOPED_TRACE(file);
        server->execute("truncate table post.dbo.state_temp");
        auto result = import(fixtures / file, LayoutOption::MC);
        EXPECT_EQ(result.outcome, Outcome::Loaded);
        EXPECT_EQ(result.kind, "MC");
        EXPECT_EQ(result.rowsLoaded, 5);
        EXPECT_TRUE(person.messages.empty());
        EXPECT_EQ(stateTemp(), (std::vector<std::string>{
                                   "Hamirpur|7 |Ward 1|Hamirpur MC|10401|Old Age Pension|1|100001|Ram Lal|Sita "
                                   "Ram|M|67|Jan|2015",
                                   "Hamirpur|07|Ward 2|Hamirpur MC|10402|Widow Pension|2|100002|Kamla Devi|Late "
                                   "Shri Om Parkash|F|55|2.5|2016",
                                   "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
                                   "Hamirpur|7 |Ward 3|Nadaun MC|10403|Disability Pension|3|100003|Bir Singh "
                                   "O'Neil|Hari Singh|M|45|01/03/2017|2017",
                                   "Kangra|8 |Ward 1|Kangra MC|10501|Old Age Pension|1|123456789|Shanti  Devi |Bhagat "
                                   "Ram|F|71|Dec|2019",
                               }));
    }
}

TEST_F(BeneficiaryImportTest, LoadsTheVillageLayoutIntoTheSameColumns)
{
    auto result = import(fixtures / "village.xlsx", LayoutOption::Village);
    EXPECT_EQ(result.outcome, Outcome::Loaded);
    EXPECT_EQ(result.kind, "Vill");
    EXPECT_EQ(stateTemp(), (std::vector<std::string>{
                               "Mandi|5 |Sadar|Kataula|20101|Old Age Pension|1|200001|Prem Chand|Nanak "
                               "Chand|M|66|Apr|2018",
                               "Mandi|5 |Sadar|Bhiuli|20102|Widow Pension|2|200002|Durga Devi|Late Shri Mast "
                               "Ram|F|58|May|2018",
                           }));
}

TEST_F(BeneficiaryImportTest, RefusesHeadingsAndLayoutsThatDoNotFitWithTheirMessages)
{
    struct Case {
        const char* file;
        LayoutOption option;
        Outcome outcome;
        std::string kind;
        Message message;
    } cases[] = {
        {"ward-heading.xls", LayoutOption::MC, Outcome::HeadingRefused, "",
         {"inform", "Ward is not a xls Field Name hence exits...       ", "Data transfer"}},
        {"village.xls", LayoutOption::MC, Outcome::OptionMismatch, "Vill", {"inform", optionMismatch, "Info Done"}},
        {"mc.xlsx", LayoutOption::Village, Outcome::OptionMismatch, "MC", {"inform", optionMismatch, "Info Done"}},
        // Both kinds' headings: the later one, Block_Name, decides.
        {"both-kinds.xls", LayoutOption::MC, Outcome::OptionMismatch, "Vill", {"inform", optionMismatch, "Info Done"}},
        // Nothing at all: no layout to mismatch, the workbook is said to be empty.
        {"empty-sheet.xlsx", LayoutOption::MC, Outcome::Empty, "",
         {"inform", BeneficiaryImport::emptyMessage(fixtures / "empty-sheet.xlsx"), "Info Done"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        person.messages.clear();
        auto result = import(fixtures / c.file, c.option);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(person.messages, std::vector<Message>{c.message});
        EXPECT_TRUE(stateTemp().empty());
    }
}

TEST_F(BeneficiaryImportTest, NamesABlankHeadingAsTheExcelDriverDoes)
{
    auto sheet = mcSheet({});
    sheet.headings[3] = "F4";
    auto result = BeneficiaryImport(*server, person).run(sheet, LayoutOption::MC, "book.xls");
    EXPECT_EQ(result.outcome, Outcome::HeadingRefused);
    EXPECT_EQ(result.kind, "MC") << "ward came before the refused heading";
    EXPECT_EQ(person.messages, (std::vector<Message>{{"inform", "F4 is not a xls Field Name hence exits...       ",
                                                      "Data transfer"}}));
}

TEST_F(BeneficiaryImportTest, LoadsNothingWhenTheServerOrTheSheetRefusesTheLoad)
{
    struct Case {
        const char* file;
        LayoutOption option;
        std::string error;
    } cases[] = {
        {"text-ben-id.xls", LayoutOption::MC,
         "Row 2 of the workbook: Conversion failed when converting the varchar value 'BEN-0001' to data type int."},
        // The value too long for its column is named by its row and column.
        {"long-gender.xlsx", LayoutOption::MC,
         "Row 2 of the workbook: String or binary data would be truncated. Its column K (Gender) holds 18 characters; "
         "State_temp takes at most 10 there."},
        // A missing column names the workbook too, and hands on the insert for the statement file.
        {"without-mc-code.xls", LayoutOption::MC,
         "Invalid column name 'mc_code'. Sheet1 of the workbook " + (fixtures / "without-mc-code.xls").string() +
             " has no such column. "},
        {"both-kinds.xlsx", LayoutOption::Village,
         "Invalid column name 'village_name'. Invalid column name 'village_code'. Sheet1 of the workbook " +
             (fixtures / "both-kinds.xlsx").string() + " has no such columns. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            import(fixtures / c.file, c.option);
            ADD_FAILURE() << "loaded";
        } catch (const sql::SqlError& error) {
            EXPECT_EQ(error.message(), c.error);
            EXPECT_TRUE(error.statement().starts_with("insert into post.dbo.state_temp ")) << error.statement();
        }
        EXPECT_TRUE(stateTemp().empty());
    }

    // The rows before the refused one are taken back with it.
    workbook::Row good({text("Hamirpur"), text("7"), text("Ward 1"), text("MC"), text("10401")});
    workbook::Row bad({text("Hamirpur"), text("7"), text("Ward 1"), text("MC"), text("104011")});
    EXPECT_THROW(BeneficiaryImport(*server, person).run(mcSheet({good, good, bad}), LayoutOption::MC, "book.xls"),
                 sql::SqlError);
    EXPECT_TRUE(stateTemp().empty());
}

TEST_F(BeneficiaryImportTest, DropsOnlyTheRowsTheLoadFilterDrops)
{
    auto row = [](workbook::Cell district, workbook::Cell code, workbook::Cell gender, workbook::Cell month,
                  workbook::Cell year) {
        workbook::Row::Cells cells(14);
        cells[0] = std::move(district);
        cells[4] = std::move(code);
        cells[10] = std::move(gender);
        cells[12] = std::move(month);
        cells[13] = std::move(year);
        cells[7] = workbook::Cell::number(1);
        return workbook::Row(std::move(cells));
    };
    workbook::Cell none;
    auto sheet = mcSheet({
        row(none, none, none, none, none),                          // district missing: loaded
        row(text(""), none, none, none, none),                      // empty district, nothing else: dropped
        row(text("   "), none, none, none, none),                   // blanks equal '': dropped
        row(text(""), none, text("M"), none, none),                 // a short gender: loaded
        row(text(""), text("12345"), none, none, none),             // a code of five: loaded
        row(text(""), none, none, none, workbook::Cell::number(2015)),  // a year: loaded
        row(text("Mandi"), none, none, none, none),                 // a district: loaded
    });
    // A long gender, month or year and a six-character code do not save an empty district; the
    // server would refuse them, so the filter is shown on values it drops before they get there.
    sheet.rows.push_back(row(text(""), text("123456"), text("Transgender person"), text("Septembers!"),
                             text("two thousand")));
    auto result = BeneficiaryImport(*server, person).run(sheet, LayoutOption::MC, "book.xls");
    EXPECT_EQ(result.rowsLoaded, 5);
    EXPECT_EQ(stateTemp().size(), 5u);
    EXPECT_EQ(server->query("select count(*) from post.dbo.state_temp where district = ''")->value(0).toInteger(), 3);
}

TEST_F(BeneficiaryImportTest, WordsAnUnreadableWorkbookAsTheGenerationRunShowsIt)
{
    // Only a missing sheet is blamed on the sheet's name; any other reason stands alone.
    const std::string sheetSuffix = "Excel sheet name is not with Sheet1 . Hence exits....";
    struct Case {
        const char* file;
        workbook::WorkbookError::Kind kind;
        bool blamesSheetName;
    } cases[] = {
        {"other-sheet.xls", workbook::WorkbookError::Kind::NoSuchSheet, true},
        {"not-a-workbook.xls", workbook::WorkbookError::Kind::NotAWorkbook, false},
        {"no-such-file.xlsx", workbook::WorkbookError::Kind::CannotOpen, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            import(fixtures / c.file, LayoutOption::MC);
            ADD_FAILURE() << "read";
        } catch (const workbook::WorkbookError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(BeneficiaryImport::sheetFailureMessage(error),
                      std::string(error.what()) + (c.blamesSheetName ? sheetSuffix : ""));
        }
    }
    EXPECT_TRUE(person.messages.empty());
}

TEST_F(BeneficiaryImportTest, AHeadingRowWithoutBeneficiariesIsAnEmptyWorkbook)
{
    auto result = BeneficiaryImport(*server, person).run(mcSheet({}), LayoutOption::MC, "book.xls");
    EXPECT_EQ(result.outcome, Outcome::Empty);
    EXPECT_EQ(person.messages, (std::vector<Message>{{"inform", BeneficiaryImport::emptyMessage("book.xls"), "Info Done"}}));
    EXPECT_EQ(BeneficiaryImport::emptyMessage("book.xls"),
              "The workbook book.xls is empty: its sheet Sheet1 holds no beneficiary rows. Hence exits...");
}

TEST_F(BeneficiaryImportTest, FillsStateTempFromTheDemoWorkbook)
{
    auto bank = demo::scenario::small();
    for (auto layout : {demo::WorkbookLayout::MC, demo::WorkbookLayout::Village}) {
        server->execute("truncate table post.dbo.state_temp");
        auto beneficiaries = demo::beneficiariesFor(bank, -1, 11, layout);
        ASSERT_FALSE(beneficiaries.empty());
        demo::BeneficiaryWorkbook::write(dir.file("list.xlsx"), beneficiaries, layout);
        auto option = layout == demo::WorkbookLayout::MC ? LayoutOption::MC : LayoutOption::Village;
        auto result = import(dir.file("list.xlsx"), option);
        ASSERT_EQ(result.outcome, Outcome::Loaded);
        EXPECT_EQ(result.rowsLoaded, static_cast<long long>(beneficiaries.size()));
        const auto& first = beneficiaries.front();
        auto row = server->query("select district, vil_code_mc_code, block_name, gender, year_of_enr from "
                                 "post.dbo.state_temp where ben_id = " +
                                 first.benId);
        ASSERT_FALSE(row->empty());
        EXPECT_EQ(row->value(0).toText(), first.district);
        EXPECT_EQ(row->value(1).toTrimmedText(), std::to_string(first.localityCode));
        EXPECT_EQ(row->value(2).toText(), first.area);
        EXPECT_EQ(row->value(3).toText(), first.gender);
        EXPECT_EQ(row->value(4).toText(), std::to_string(first.yearOfEnrolment));
    }
}
