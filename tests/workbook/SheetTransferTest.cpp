#include "workbook/SheetTransfer.h"

#include <gtest/gtest.h>

using namespace pensora::workbook;
using pensora::sql::DateTime;

TEST(SheetTransfer, CarriesASheetItsNamesAndItsErrorsIntact)
{
    Sheet sheet;
    sheet.name = "Sheet1";
    sheet.width = 3;
    sheet.headings = {"District", "F2", "Ben_ID"};
    sheet.rows.push_back(Row({Cell::text("Hamirpur"), Cell::number(0.1), Cell::boolean(true)}));
    sheet.rows.push_back(Row());
    sheet.rows.push_back(Row({Cell(), Cell::date(DateTime{2150, 7, 4}), Cell::dateTime(DateTime{1899, 12, 30, 6, 15, 0})}));
    Sheet back = SheetTransfer::decodeSheet(SheetTransfer::encode(sheet));
    EXPECT_EQ(back.name, sheet.name);
    EXPECT_EQ(back.headings, sheet.headings);
    EXPECT_EQ(back.width, sheet.width);
    EXPECT_EQ(back.rows, sheet.rows);

    std::vector<std::string> names{"Sheet1", "Seamus O'Reilly"};
    EXPECT_EQ(SheetTransfer::decodeSheetNames(SheetTransfer::encode(names)), names);

    try {
        SheetTransfer::decodeSheet(SheetTransfer::encode(WorkbookError(WorkbookError::Kind::NoSuchSheet, "Sheet1")));
        ADD_FAILURE();
    } catch (const WorkbookError& error) {
        EXPECT_EQ(error.kind(), WorkbookError::Kind::NoSuchSheet);
        EXPECT_STREQ(error.what(), "Sheet1");
    }
}

TEST(SheetTransfer, RefusesAnAnswerThatMakesNoSense)
{
    Sheet sheet;
    sheet.name = "Sheet1";
    sheet.width = 1;
    sheet.headings = {"a"};
    sheet.rows.push_back(Row({Cell::text("x")}));
    std::string good = SheetTransfer::encode(sheet);
    std::string wider = good;
    wider[1 + 8 + 6] = 9;  // the width no longer matches the headings
    for (const std::string& bad : {std::string(), good.substr(0, good.size() - 1), good + "x", wider,
                                   std::string("S\xff\xff\xff\xff\xff\xff\xff\xff", 9)}) {
        EXPECT_THROW(SheetTransfer::decodeSheet(bad), WorkbookError);
    }
}
