#include "workbook/SheetReading.h"
#include "workbook/SheetRowScanner.h"
#include "workbook/WorkbookError.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace pensora::workbook;

namespace {

const std::vector<NumberFormat> formats = {NumberFormat::Number, NumberFormat::Date, NumberFormat::DateTime};
const std::vector<std::string> shared = {"shared zero", "shared one"};

std::string sheetPart(const std::string& rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<worksheet xmlns=\"main\" xmlns:x=\"main\"><dimension ref=\"A1:D9\"/><sheetData>" +
           rows + "</sheetData></worksheet>";
}

// A sheet as text, each cell with its type, or the refusal it met.
std::string described(SheetBuilder& builder)
{
    Sheet sheet = std::move(builder).finish();
    std::string out;
    for (const auto& heading : sheet.headings)
        out += heading + "|";
    for (const auto& row : sheet.rows) {
        out += "\n";
        for (const auto& cell : row.cells())
            out += std::string(typeName(cell.type())) + ":" + cell.toText() + "|";
    }
    return out;
}

template <typename Read>
std::string outcome(const ReadLimits& limits, Read read)
{
    SheetBuilder builder("Sheet1", limits);
    SheetReading reading(builder, {formats, shared, false, limits});
    try {
        if (!read(reading))
            return "gave up";
        return described(builder);
    } catch (const WorkbookError& error) {
        return std::string("refused: ") + error.what();
    }
}

std::string byExpat(const std::string& xml, const ReadLimits& limits = {})
{
    return outcome(limits, [&](SheetReading& reading) {
        XmlStream stream("sheet.xml", reading);
        stream.feed(xml);
        stream.finish();
        return true;
    });
}

// The tokenizer with the row shortcut, fed the part cut at these places.
std::string byTokenizer(const std::string& xml, const std::vector<size_t>& cuts, const ReadLimits& limits = {})
{
    return outcome(limits, [&](SheetReading& reading) {
        SheetXmlTokenizer tokenizer(reading, &reading);
        size_t from = 0;
        for (size_t cut : cuts) {
            if (!tokenizer.feed(std::string_view(xml).substr(from, cut - from)))
                return false;
            from = cut;
        }
        return tokenizer.feed(std::string_view(xml).substr(from)) && tokenizer.finish();
    });
}

// Every row of a sheet part read as expat reads it, the part cut in two at every byte and in
// small pieces; `plain`: the tokenizer never gives up on it.
void expectReadAsByExpat(const std::string& xml, bool plain, const ReadLimits& limits = {})
{
    const std::string expected = byExpat(xml, limits);
    for (size_t cut = 0; cut <= xml.size(); ++cut) {
        std::string read = byTokenizer(xml, {cut}, limits);
        if (read == "gave up" && !plain)
            continue;
        ASSERT_EQ(read, expected) << "cut at " << cut;
    }
    std::vector<size_t> everyByte;
    for (size_t cut = 1; cut < xml.size(); ++cut)
        everyByte.push_back(cut);
    std::string read = byTokenizer(xml, everyByte, limits);
    if (plain || read != "gave up") {
        EXPECT_EQ(read, expected) << "fed byte by byte";
    }
}

}  // namespace

TEST(SheetReading, ReadsEveryKindOfCellAsExpatWouldWhereverThePartIsCut)
{
    struct Case {
        const char* name;
        std::string rows;
        std::string expected;  // what expat reads, a row or the refusal, when given
    } cases[] = {
        {"the common shapes",
         "<row r=\"1\" spans=\"1:4\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>Name</t></is>"
         "</c><c r=\"C1\" s=\"1\"><v>43831</v></c><c r=\"D1\" s=\"2\" t=\"n\"><v>43831.75</v></c></row>"
         "<row r=\"2\"><c r=\"A2\"><v>-2.5e3</v></c><c r=\"B2\"/><c r=\"C2\" s=\"7\"><v>007</v></c>"
         "<c r=\"D2\"><v>1234567890123456</v></c></row>",
         "shared one|Name|01/01/2020|01/01/2020 18:00:00|\nnumber:-2500|empty:|number:7|number:1234567890123456|"},
        {"entities and character references in values",
         "<row><c t=\"inlineStr\"><is><t>Ram &amp; &lt;Lal&gt; &#x263A;&#65;</t></is></c><c t=\"str\"><v>a&quot;b\r\nc"
         "</v></c><c><v>1&#48;</v></c><c t=\"inlineStr\"><is><t>x]y_x0041_</t></is></c></row>",
         "Ram & <Lal> \xE2\x98\xBA" "A|a\"b\nc|10|x]yA|"},
        {"formulas with their cached values",
         "<row><c r=\"A1\"><f>SUM(B1:B2)&amp;\"x\"</f><v>3</v></c><c r=\"B1\" t=\"str\"><f t=\"shared\" si=\"0\"/>"
         "<v>text</v></c><c r=\"C1\"><f>1/0</f></c></row>",
         "3|text|"},
        {"errors, booleans, dates and texts by their type",
         "<row><c t=\"e\"><v>#N/A</v></c><c t=\"b\"><v>1</v></c><c t=\"b\"><v>0</v></c><c t=\"d\" s=\"1\">"
         "<v>2020-01-02T03:04:05</v></c><c t=\"d\"><v>2020-01-02T03:04:05</v></c><c t=\"d\"><v>soon</v></c>"
         "<c t=\"str\"><v>  </v></c></row>",
         "F1|1|0|02/01/2020|02/01/2020 03:04:05|soon|  |"},
        {"rows and cells without numbers, out of order and repeated",
         "<row><c><v>1</v></c><c r=\"D1\"><v>4</v></c><c><v>5</v></c></row><row r=\"4\"><c r=\"B4\"><v>2</v></c>"
         "<c r=\"A4\"><v>1</v></c><c r=\"B4\"><v>3</v></c><c r=\"A4\"/></row><row/><row r=\"4\"><c r=\"C4\"><v>9</v>"
         "</c></row>",
         "1|F2|F3|4|5|\n\n\nnumber:1|number:3|number:9|"},
        {"namespace prefixes, blanks and other attributes",
         "\n  <x:row r=\"1\" x14ac:dyDescent=\"0.25\" ht='15'>\n    <x:c r=\"A1\" t=\"inlineStr\" cm=\"1\">\n"
         "      <x:is><x:t xml:space=\"preserve\"> padded </x:t></x:is>\n    </x:c>\n    <x:c r = 'B1' >"
         "<x:v>2</x:v></x:c >\n  </x:row>\n",
         " padded |2|"},
        {"what only the tokenizer reads: rich text, extensions, values and strings together",
         "<row><c t=\"inlineStr\"><is><r><t>Ram</t></r><r><rPr/><t> Lal</t></r><rPh><t>x</t></rPh></is></c>"
         "<c><v>1</v><extLst><ext/></extLst></c><c t=\"inlineStr\"><v>1</v><is><t>both</t></is></c>"
         "<c t=\"inlineStr\"><is><t>a</t><t>b</t></is></c><c r=\"E1\" t=\"inlineStr\"><is/></c></row>",
         "Ram Lal|1|both|ab|F5|"},
        {"references naming other rows, no row or the row's number otherwise written",
         "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B22\"><v>2</v></c><c r=\"C\"><v>3</v></c><c r=\"\"><v>4</v>"
         "</c><c r=\"E002\"><v>5</v></c><c r=\"F1048576\"><v>6</v></c></row><row r=\"007\"><c r=\"A007\"><v>7</v></c>"
         "<c r=\"B7\"><v>8</v></c></row><row r=\" 8\"><c r=\"A8\"><v>9</v></c><c r=\"Z8\"><v>10</v></c></row>",
         "number:1|number:2|number:3|number:4|number:5|number:6|\n\n\n\n\nnumber:7|number:8|\nnumber:9|"},
        {"texts longer than eight bytes, with what plain text is not anywhere in them",
         "<row><c t=\"inlineStr\"><is><t>abcdefgh\tijklmnop\nqrstuvw&amp;xyz]]</t></is></c><c t=\"inlineStr\"><is><t>"
         "1234567\xC3\xA9" "89 \xEF\xBE\x9F</t></is></c><c t=\"str\"><v>aaaaaaaaaaaaaaaa\r\nbbbbbbbb</v></c><c t=\"str\">"
         "<v>0123456789abcdef&#x2603;</v></c><c t=\"inlineStr\"><is><t>01234567_x0041_9abcdef</t></is></c></row>",
         "abcdefgh\tijklmnop\nqrstuvw&xyz]]|1234567\xC3\xA9" "89 \xEF\xBE\x9F|aaaaaaaaaaaaaaaa\nbbbbbbbb|"
         "0123456789abcdef\xE2\x98\x83|01234567A9abcdef|"},
        {"types and styles as the scanner classifies them",
         "<row><c t=\"n\"><v>5</v></c><c t=\"x\"><v>6</v></c><c t=\"\"><v>7</v></c><c t=\"str\"><v></v></c>"
         "<c t=\"inlineStr\"><v>8</v></c><c t=\"s\"/><c t=\"b\"><v>true</v></c><c s=\" 1\"><v>43831</v></c>"
         "<c s=\"x1\"><v>9</v></c><c s=\"99\" t=\"d\"><v>2020-01-02</v></c><c t=\"e\" s=\"1\"/><c t=\"b\"/>"
         "<c t=\"bb\"><v>1</v></c><c t=\"inlineStr\"><is><t>a</t></is></c></row>",
         "5|6|7|F4|F5|F6|1|01/01/2020|9|02/01/2020|F11|F12|1|a|"},
        {"a reference beyond the last column", "<row r=\"2\"><c r=\"XFE2\"><v>1</v></c></row>",
         "refused: a cell has the reference XFE2"},
        {"a reference beyond the last row", "<row r=\"2\"><c r=\"A1048577\"><v>1</v></c></row>",
         "refused: a cell has the reference A1048577"},
        {"a reference to row 0", "<row r=\"2\"><c r=\"B0\"><v>1</v></c></row>", "refused: a cell has the reference B0"},
        {"a reference that goes on after the row's number", "<row r=\"2\"><c r=\"A2x\"><v>1</v></c></row>",
         "refused: a cell has the reference A2x"},
        {"a row numbered beyond a sheet", "<row r=\"1048577\"><c><v>1</v></c></row>",
         "refused: a row has the number 1048577"},
        {"a cell's reference", "<row><c r=\"a1\"><v>1</v></c></row>", "refused: a cell has the reference a1"},
        {"a number that is none", "<row><c r=\"B3\"><v>x1</v></c></row>",
         "refused: the cell B3 holds a number that is none"},
        {"a shared text the workbook lacks", "<row><c r=\"B3\" t=\"s\"><v>2</v></c></row>",
         "refused: the cell B3 refers to a text the workbook lacks"},
        {"a control character escaped", "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>a_x0001_</t></is></c></row>",
         "refused: the cell B3 (row 3, column B) holds the control character 0x01"},
        {"an error before XML that is not well-formed", "<row><c r=\"0\"><v>1</v></c><c><v>1</v></c></row>",
         "refused: a cell has the reference 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string xml = sheetPart(c.rows);
        std::string expected = byExpat(xml);
        if (expected.find(c.expected) == std::string::npos)
            ADD_FAILURE() << expected;
        expectReadAsByExpat(xml, true);
    }
}

// The limits refuse a sheet at the same cell whichever way it is read.
TEST(SheetReading, RefusesWhatIsBeyondTheLimitsAsExpatWould)
{
    std::string rows;
    for (int row = 1; row <= 20; ++row)
        rows += "<row r=\"" + std::to_string(row) + "\"><c t=\"inlineStr\"><is><t>" + std::string(40, 'x') +
                "</t></is></c><c t=\"str\"><v>" + std::string(3 * row, 'y') + "</v></c></row>";
    std::string xml = sheetPart(rows);
    ReadLimits limits;
    limits.maxTextBytes = 12;
    EXPECT_EQ(byExpat(xml, limits).substr(0, 90), "refused: the cell A1 holds a text longer than a cell can (over 0 MB)");
    expectReadAsByExpat(xml, true, limits);
    limits.maxTextBytes = 41;
    EXPECT_EQ(byExpat(xml, limits).substr(0, 57), "refused: the cell B14 holds a text longer than a cell can");
    expectReadAsByExpat(xml, true, limits);
    limits = {};
    limits.maxHeldBytes = 1000;
    EXPECT_NE(byExpat(xml, limits).find("takes more memory"), std::string::npos);
    expectReadAsByExpat(xml, true, limits);
    limits.maxHeldBytes = 1 << 20;
    limits.maxCells = 30;
    EXPECT_NE(byExpat(xml, limits).find("holds more cells than a workbook can"), std::string::npos);
    expectReadAsByExpat(xml, true, limits);
}

// XML that is not well-formed inside a row, or outside the plain XML of sheets: the tokenizer
// gives up, and expat judges the part from its start.
TEST(SheetReading, LeavesRowsThatAreNotPlainWellFormedXmlToExpat)
{
    const char* const rows[] = {
        "<row><c r=\"A1\" r=\"B1\"><v>1</v></c></row>",
        "<row><c r=\"A1\"><v>1</c></v></row>",
        "<row><c r=\"A1\"><v>1&bogus;</v></c></row>",
        "<row><c r=\"A1\"><v>&#1;</v></c></row>",
        "<row><c r=\"A1\" t=\"inlineStr\"><is><t>\xC3</t></is></c></row>",
        "<row><c r=\"A1\"s=\"1\"><v>1</v></c></row>",
        "<row><c r=\"A1\" t=\"<\"><v>1</v></c></row>",
        "<row><c r=\"A1\" t=\"inlineStr\"><is><t>abcdefghijk\x01</t></is></c></row>",
        "<row><c r=\"A1\"><v>1</v></c></rows>",
        "<row><c r=\"A1\"><v>1</v></c><!-- note --></row>",
        "<row><c r=\"A1\"><v><![CDATA[1]]></v></c></row>",
    };
    for (const std::string row : rows) {
        SCOPED_TRACE(row);
        std::string xml = sheetPart(row);
        if (row.find("<!") == std::string::npos) {
            EXPECT_EQ(byExpat(xml).substr(0, 8), "refused:");
        }
        for (size_t cut = 0; cut <= xml.size(); ++cut) {
            std::string read = byTokenizer(xml, {cut});
            EXPECT_EQ(read, "gave up") << "cut at " << cut;
        }
    }
}

TEST(SheetRowScanner, ReadsPlainRowsWholeWaitsForACutOneAndDeclinesTheRest)
{
    const std::string row = "<row r=\"2\"><c r=\"A2\" s=\"1\" t=\"s\"><v>12</v></c><x:c r=\"B2\"><f>1</f><x:v>3</x:v>"
                            "</x:c><c t=\"inlineStr\"><is><t xml:space=\"preserve\"> a&amp;b </t></is></c><c/></row>";
    SheetRowScanner scanner;
    ASSERT_EQ(scanner.scan(row.data(), row.data() + row.size()), SheetRowScanner::Outcome::Read);
    EXPECT_EQ(scanner.number(), "2");
    EXPECT_EQ(scanner.rowEnd(), row.data() + row.size());
    ASSERT_EQ(scanner.cells().size(), 4u);
    using Cell = SheetRowScanner::ScannedCell;
    const auto& cells = scanner.cells();
    EXPECT_EQ(cells[0].reference, "A2");
    EXPECT_EQ(cells[0].column, 0u);
    EXPECT_EQ(cells[0].style, 1u);
    EXPECT_EQ(cells[0].kind, Cell::Kind::SharedString);
    EXPECT_EQ(cells[0].holds, Cell::Holds::Value);
    EXPECT_EQ(cells[0].text, "12");
    EXPECT_EQ(cells[1].column, 1u);
    EXPECT_EQ(cells[1].text, "3");
    EXPECT_EQ(cells[1].style, Cell::noStyle);
    EXPECT_EQ(cells[2].column, Cell::nextColumn);
    EXPECT_EQ(cells[2].kind, Cell::Kind::InlineString);
    EXPECT_EQ(cells[2].holds, Cell::Holds::String);
    EXPECT_EQ(cells[2].text, " a&b ");
    EXPECT_EQ(cells[3].holds, Cell::Holds::Nothing);
    for (size_t end = 0; end < row.size(); ++end)
        EXPECT_EQ(scanner.scan(row.data(), row.data() + end), SheetRowScanner::Outcome::Cut) << end;
    for (const std::string declined : {"<row><c><is><r><t>a</t></r></is></c></row>", "<row><c><v>1</v><v>2</v></c></row>",
                                       "<row><c a=\"&amp;\"/></row>", "<rows/>", "<row><c><v>1</v></c>x</row>"}) {
        const std::string text = declined + "<";
        EXPECT_EQ(scanner.scan(text.data(), text.data() + text.size()), SheetRowScanner::Outcome::Declined) << declined;
    }
}
