#include "workbook/SheetTransfer.h"

#include "workbook/AnswerMemory.h"

#include <gtest/gtest.h>

using namespace pensora::workbook;
using pensora::sql::DateTime;

namespace {

std::string grid(const std::vector<std::vector<Cell>>& rows, size_t columns)
{
    std::string memory(4096, '\0');
    SheetTransfer::Buffer buffer(memory.data(), memory.size());
    SheetTransfer::GridWriter out(buffer, "Sheet1", rows.size(), columns);
    for (const auto& row : rows)
        for (const auto& cell : row)
            out.cell(cell);
    return std::string(buffer.bytes());
}

template <typename Value>
std::string encoded(const Value& value)
{
    std::string memory(4096, '\0');
    SheetTransfer::Buffer buffer(memory.data(), memory.size());
    SheetTransfer::encode(buffer, value);
    return std::string(buffer.bytes());
}

}  // namespace

TEST(SheetTransfer, CarriesASheetItsNamesAndItsErrorsIntact)
{
    Cell none;
    std::string bytes = grid({{Cell::text("District"), none, Cell::text("Ben_ID")},
                              {Cell::text("Hamirpur"), Cell::number(0.1), Cell::boolean(true)},
                              {none, none, none},
                              {none, Cell::date(DateTime{2150, 7, 4}), Cell::dateTime(DateTime{1899, 12, 30, 6, 15, 0})},
                              {none, none, none}},
                             3);
    Sheet sheet = SheetTransfer::decodeSheet(bytes, {});
    EXPECT_EQ(sheet.name, "Sheet1");
    EXPECT_EQ(sheet.headings, (std::vector<std::string>{"District", "F2", "Ben_ID"}));
    ASSERT_EQ(sheet.rows.size(), 3u);
    EXPECT_EQ(sheet.rows[0], Row({Cell::text("Hamirpur"), Cell::number(0.1), Cell::boolean(true)}));
    EXPECT_TRUE(sheet.rows[1].isEmpty());
    EXPECT_EQ(sheet.rows[2], Row({none, Cell::date(DateTime{2150, 7, 4}), Cell::dateTime(DateTime{1899, 12, 30, 6, 15, 0})}));

    std::vector<std::string> names{"Sheet1", "Seamus O'Reilly"};
    EXPECT_EQ(SheetTransfer::decodeSheetNames(encoded(names)), names);

    try {
        SheetTransfer::decodeSheet(encoded(WorkbookError(WorkbookError::Kind::NoSuchSheet, "Sheet1")), {});
        ADD_FAILURE();
    } catch (const WorkbookError& error) {
        EXPECT_EQ(error.kind(), WorkbookError::Kind::NoSuchSheet);
        EXPECT_STREQ(error.what(), "Sheet1");
    }
}

TEST(SheetTransfer, RefusesAnAnswerThatMakesNoSenseOrHoldsTooMuch)
{
    std::string good = grid({{Cell::text("a"), Cell::number(1)}}, 2);
    // Found by fuzzing: a billion rows of no columns took no bytes and kept the decoder busy.
    std::string noColumns = grid({}, 0);
    noColumns[1 + 8 + 6] = '\x7f';
    noColumns[1 + 8 + 6 + 3] = '\x7f';
    std::string moreRows = good;
    moreRows[1 + 8 + 6] = 2;  // two rows announced, one sent
    for (const std::string& bad : {std::string(), good.substr(0, good.size() - 1), good + "x", moreRows, noColumns,
                                   std::string("G\xff\xff\xff\xff\xff\xff\xff\xff", 9)}) {
        EXPECT_THROW(SheetTransfer::decodeSheet(bad, {}), WorkbookError);
    }
    ReadLimits limits;
    limits.maxCells = 1;
    EXPECT_THROW(SheetTransfer::decodeSheet(good, limits), WorkbookError);
    char small[16];
    SheetTransfer::Buffer full(small, sizeof small);
    EXPECT_THROW(SheetTransfer::GridWriter(full, "a sheet name longer than the buffer", 1, 1), WorkbookError);
}

TEST(SheetTransfer, CarriesIntegersAndTextsOfEveryLengthInTheirCompactForms)
{
    std::string memory(4096, '\0');
    SheetTransfer::Buffer buffer(memory.data(), memory.size());
    SheetTransfer::GridWriter out(buffer, "Sheet1", 2, 4);
    for (const char* heading : {"a", "b", "c", "d"})
        out.text(heading);
    std::string longest(255, 'x'), longer(256, 'y');
    out.integer(-2147483647 - 1);
    out.text(longest);
    out.text(longer);
    out.text("");
    Sheet sheet = SheetTransfer::decodeSheet(buffer.bytes(), {});
    ASSERT_EQ(sheet.rows.size(), 1u);
    EXPECT_EQ(sheet.rows[0], Row({Cell::number(-2147483648.0), Cell::text(longest), Cell::text(longer), Cell::text("")}));

    // An answer that ends inside a cell.
    std::string cut(buffer.bytes().substr(0, buffer.size() - 1));
    EXPECT_THROW(SheetTransfer::decodeSheet(cut, {}), WorkbookError);
}

// Texts are searched for control characters a word at a time: one is found wherever it stands in
// a text of any length, and the bytes beside the control characters (space, DEL, the high bytes of
// UTF-8, tab, line feed, carriage return) are text.
TEST(SheetTransfer, FindsAControlCharacterAnywhereInATextOfAnyLength)
{
    const std::string filler = "K\xc3\xa4ngra Ward ";
    for (size_t length = 1; length <= 24; ++length) {
        for (size_t at = 0; at < length; ++at) {
            std::string text;
            for (size_t i = 0; i < length; ++i)
                text += filler[i % filler.size()];
            for (char allowed : {' ', '\x7f', '\x80', '\xff', '\t', '\n', '\r'}) {
                text[at] = allowed;
                Sheet sheet = SheetTransfer::decodeSheet(grid({{Cell::text("a")}, {Cell::text(text)}}, 1), {});
                EXPECT_EQ(sheet.rows.at(0)[0].asText(), text);
            }
            for (char control : {'\0', '\x01', '\x1f'}) {
                text[at] = control;
                try {
                    SheetTransfer::decodeSheet(grid({{Cell::text("a")}, {Cell::text(text)}}, 1), {});
                    ADD_FAILURE() << "length " << length << ", at " << at;
                } catch (const WorkbookError& error) {
                    EXPECT_EQ(error.kind(), WorkbookError::Kind::ForbiddenCharacter);
                    EXPECT_NE(std::string(error.what()).find("the cell A2 (row 2, column A) holds the control character"),
                              std::string::npos)
                        << error.what();
                }
            }
        }
    }
}

// The reader writes its answer into the shared memory a stretch at a time: rows that cross a
// stretch's end, a text longer than a stretch and the answer's last bytes all arrive, what is
// marked ready ends where a row ends, and the answer's capacity still bounds it to the byte.
TEST(SheetTransfer, WritesTheAnswerMemoryAStretchAtATimeWithinItsCapacity)
{
    const std::string longText(300 << 10, 'x');
    const size_t rows = 20'000;
    auto write = [&](SheetTransfer::Buffer& out) {
        SheetTransfer::GridWriter grid(out, "Sheet1", rows + 1, 2);
        for (size_t row = 0; row < rows; ++row) {
            grid.text("Kamla Devi " + std::to_string(row));
            grid.integer(static_cast<std::int32_t>(row));
            grid.endRow();
        }
        grid.text(longText);
        grid.empty();
        grid.endRow();
    };
    AnswerMemory memory = AnswerMemory::create(8 << 20);
    SheetTransfer::Buffer out(memory);
    write(out);
    const std::uint64_t ready = memory.ready().load();
    out.flush();
    ASSERT_GT(ready, 0u);
    ASSERT_LT(ready, out.size());
    SheetTransfer::GridDecoder decoder{ReadLimits{}};
    decoder.feed(std::string_view(memory.answer(), static_cast<size_t>(ready)));
    Sheet sheet = decoder.finish(std::string_view(memory.answer(), static_cast<size_t>(out.size())));
    ASSERT_EQ(sheet.rows.size(), rows);
    EXPECT_EQ(sheet.rows[rows - 2], Row({Cell::text("Kamla Devi 19999"), Cell::number(19999)}));
    EXPECT_EQ(sheet.rows.back(), Row({Cell::text(longText)}));

    const std::uint64_t whole = out.size();
    AnswerMemory exact = AnswerMemory::create(whole), tooSmall = AnswerMemory::create(whole - 1);
    SheetTransfer::Buffer fits(exact), overflows(tooSmall);
    write(fits);
    fits.flush();
    EXPECT_EQ(std::string_view(exact.answer(), static_cast<size_t>(whole)),
              std::string_view(memory.answer(), static_cast<size_t>(whole)));
    EXPECT_THROW(write(overflows), WorkbookError);
}
