#include "workbook/SheetReading.h"

#include "workbook/ExcelDate.h"
#include "workbook/WorkbookError.h"
#include "workbook/XmlText.h"

#include <charconv>
#include <cstdint>

namespace pensora::workbook {

namespace {

using Kind = WorkbookError::Kind;

constexpr size_t maxRows = 1'048'576;
constexpr size_t maxColumns = 16'384;

// A number attribute: leading blanks skipped, 0 when no number follows.
template <typename Number>
Number attributeNumber(std::string_view text)
{
    while (!text.empty() && xml::isSpace(text.front()))
        text.remove_prefix(1);
    Number value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return 0;
    return value;
}

std::optional<unsigned> styleOf(std::optional<std::string_view> attribute)
{
    return attribute ? std::optional<unsigned>(attributeNumber<unsigned>(*attribute)) : std::nullopt;
}

// "B7" gives column 1 and row 6; the row part may be missing ("B").
bool readReference(std::string_view reference, size_t& row, size_t& column)
{
    size_t i = 0, letters = 0;
    while (i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z') {
        letters = letters * 26 + static_cast<size_t>(reference[i] - 'A' + 1);
        if (letters > maxColumns)
            return false;
        ++i;
    }
    if (letters == 0)
        return false;
    column = letters - 1;
    if (i == reference.size())
        return true;
    size_t number = 0;
    for (; i < reference.size(); ++i) {
        if (reference[i] < '0' || reference[i] > '9')
            return false;
        number = number * 10 + static_cast<size_t>(reference[i] - '0');
        if (number > maxRows)
            return false;
    }
    if (number == 0)
        return false;
    row = number - 1;
    return true;
}

// Up to 15 digits are a whole number that a double holds exactly, read without from_chars, which
// costs more than the rest of reading such a cell.
std::optional<double> wholeNumber(std::string_view text)
{
    if (text.empty() || text.size() > 15)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return static_cast<double>(value);
}

double readNumber(std::string_view text, std::string_view reference)
{
    if (auto whole = wholeNumber(text))
        return *whole;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || text.empty())
        throw WorkbookError(Kind::Damaged, "the cell " + std::string(reference) + " holds a number that is none");
    return value;
}

[[noreturn]] void refuseReference(std::string_view reference)
{
    throw WorkbookError(Kind::Damaged, "a cell has the reference " + std::string(reference));
}

[[noreturn]] void refuseColumn() { throw WorkbookError(Kind::Damaged, "a row has more cells than a workbook can"); }

}  // namespace

void SheetReading::start(std::string_view name, const XmlStream::Attributes& attributes)
{
    Role parent = roles_.empty() ? Role::Other : roles_.back();
    Role role = Role::Other;
    if (roles_.size() == 1 && name == "sheetData" && !sheetDataSeen_) {
        sheetDataSeen_ = true;
        role = Role::SheetData;
    } else if (parent == Role::SheetData && name == "row") {
        role = Role::Row;
        startRow(attributes.find("r"));
    } else if (parent == Role::Row && name == "c") {
        role = Role::Cell;
        cell_.reference = attributes.value("r");
        cell_.type = attributes.value("t");
        cell_.style = styleOf(attributes.find("s"));
        cell_.value.clear();
        cell_.string.clear();
        cell_.hasValue = cell_.hasString = false;
        cell_.column = placeCell(cell_.reference);
    } else if (parent == Role::Cell && name == "v" && !cell_.hasValue) {
        role = Role::Value;
        cell_.hasValue = true;
    } else if (parent == Role::Cell && name == "is" && !cell_.hasString) {
        role = Role::String;
        cell_.hasString = true;
    } else {
        role = stringPartRole(parent, name, runHasText_);
    }
    roles_.push_back(role);
}

void SheetReading::text(std::string_view piece)
{
    if (roles_.back() == Role::Value)
        appendText(cell_.value, piece, context_.limits, [&] { return cellName(cell_.column); });
    else if (roles_.back() == Role::Text)
        appendText(cell_.string, piece, context_.limits, [&] { return cellName(cell_.column); });
}

void SheetReading::end(std::string_view)
{
    if (roles_.back() == Role::Cell)
        builder_.set(rowIndex_, cell_.column, cellOf(cell_.fields()));
    roles_.pop_back();
}

SheetXmlTokenizer::Shortcut::Outcome SheetReading::read(char* at, char* end)
{
    if (roles_.empty() || roles_.back() != Role::SheetData)
        return {at, false};
    for (;;) {
        auto outcome = scanner_.scan(at, end);
        if (outcome != SheetRowScanner::Outcome::Read)
            return {at, outcome == SheetRowScanner::Outcome::Cut};
        takeScannedRow();
        // Blanks between rows are nothing to the sheet.
        at = xml::skipSpace(const_cast<char*>(scanner_.rowEnd()), end);
        if (at == end || *at != '<')
            return {at, false};
    }
}

void SheetReading::takeScannedRow()
{
    startRow(scanner_.number());
    for (const auto& scanned : scanner_.cells()) {
        size_t column = placeCell(scanned.reference);
        auto whose = [&] { return cellName(column); };
        if (scanned.value)
            checkTextLength(scanned.value->size(), context_.limits, whose);
        if (scanned.string)
            checkTextLength(scanned.string->size(), context_.limits, whose);
        CellFields fields{scanned.reference, scanned.type, scanned.value.value_or(std::string_view()),
                          scanned.string.value_or(std::string_view()), styleOf(scanned.style),
                          scanned.value.has_value(), scanned.string.has_value()};
        builder_.set(rowIndex_, column, cellOf(fields));
    }
}

std::string SheetReading::cellName(size_t column) const
{
    return "the cell " + columnLetters(column) + std::to_string(rowIndex_ + 1);
}

void SheetReading::startRow(std::optional<std::string_view> number)
{
    rowIndex_ = nextRow_;
    if (number) {
        auto value = attributeNumber<unsigned long long>(*number);
        if (value == 0 || value > maxRows)
            throw WorkbookError(Kind::Damaged, "a row has the number " + std::string(*number));
        rowIndex_ = value - 1;
    }
    nextRow_ = rowIndex_ + 1;
    nextColumn_ = 0;
}

size_t SheetReading::placeCell(std::string_view reference)
{
    size_t cellRow = rowIndex_, column = nextColumn_;
    if (!reference.empty() && !readReference(reference, cellRow, column)) [[unlikely]]
        refuseReference(reference);
    if (column >= maxColumns) [[unlikely]]
        refuseColumn();
    nextColumn_ = column + 1;
    return column;
}

NumberFormat SheetReading::formatOf(std::optional<unsigned> style) const
{
    if (!style || *style >= context_.cellFormats.size())
        return NumberFormat::Number;
    return context_.cellFormats[*style];
}

Cell SheetReading::cellOf(const CellFields& cell) const
{
    if (cell.type.empty()) {
        if (!cell.hasValue || cell.value.empty())
            return Cell();
        return ExcelDate::cell(readNumber(cell.value, cell.reference), formatOf(cell.style), context_.date1904);
    }
    if (cell.type == "inlineStr")
        return Cell::text(unescapeText(cell.string));
    if (!cell.hasValue)
        return Cell();
    std::string_view text = cell.value;
    if (cell.type == "s") {
        size_t index = 0;
        auto result = std::from_chars(text.data(), text.data() + text.size(), index);
        if (result.ec != std::errc() || index >= context_.sharedStrings.size())
            throw WorkbookError(Kind::Damaged,
                                "the cell " + std::string(cell.reference) + " refers to a text the workbook lacks");
        return Cell::text(context_.sharedStrings[index]);
    }
    if (cell.type == "str")
        return Cell::text(unescapeText(text));
    if (cell.type == "b")
        return Cell::boolean(text == "1" || text == "true");
    if (cell.type == "e")
        return Cell();
    if (cell.type == "d") {
        auto date = sql::DateTime::parse(text);
        if (!date)
            return Cell::text(std::string(text));
        return formatOf(cell.style) == NumberFormat::Date ? Cell::date(*date) : Cell::dateTime(*date);
    }
    if (text.empty())
        return Cell();
    return ExcelDate::cell(readNumber(text, cell.reference), formatOf(cell.style), context_.date1904);
}

}  // namespace pensora::workbook
