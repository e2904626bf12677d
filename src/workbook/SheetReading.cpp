/*
 * Reads a sheet part's XML along two paths that meet in cellOf and SheetBuilder::set. The start,
 * text and end callbacks keep a stack of element roles and gather one pending cell at a time.
 * Between rows inside sheetData, read() hands the raw bytes to SheetRowScanner, which takes whole
 * rows at once. Both paths share nextRow_ and nextColumn_, so rows and cells without an r
 * attribute follow the one before them. cellOf turns each scanned cell into a Cell, using the
 * workbook context's shared strings, cell formats and 1904 flag.
 */
#include "workbook/SheetReading.h"

#include "workbook/ExcelDate.h"
#include "workbook/WorkbookError.h"
#include "workbook/XmlText.h"

#include <charconv>
#include <cstdint>

namespace pensora::workbook {

namespace {

using Kind = WorkbookError::Kind;

using ScannedCell = SheetRowScanner::ScannedCell;
using CellKind = ScannedCell::Kind;
using Holds = ScannedCell::Holds;

constexpr size_t maxRows = ScannedCell::maxRows;
constexpr size_t maxColumns = ScannedCell::maxColumns;

// A number attribute: leading blanks skipped, 0 when no number follows.
template <typename Number>
Number attributeNumber(std::string_view text)
{
    // from_chars itself refuses leading blanks; a result of 0 is refused as a row number by
    // startRow.
    while (!text.empty() && xml::isSpace(text.front()))
        text.remove_prefix(1);
    Number value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return 0;
    return value;
}

// Up to 15 digits are a whole number that a double holds exactly, read without from_chars, which
// costs more than the rest of reading such a cell.
std::optional<double> wholeNumber(std::string_view text)
{
    // Fifteen digits stay below 2^53, so both the uint64 sum and the double are exact; a sign,
    // point, exponent or blank falls back to from_chars.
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
    // from_chars takes no leading '+', so it is removed here.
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
    // Only the first sheetData, and only as a child of the root element, starts the sheet's rows.
    if (roles_.size() == 1 && name == "sheetData" && !sheetDataSeen_) {
        sheetDataSeen_ = true;
        role = Role::SheetData;
    } else if (parent == Role::SheetData && name == "row") {
        role = Role::Row;
        startRow(attributes.find("r"));
    } else if (parent == Role::Row && name == "c") {
        role = Role::Cell;
        // cell_ is reused for each cell, so every field is reset here.
        cell_.reference = attributes.value("r");
        cell_.type = attributes.value("t");
        auto style = attributes.find("s");
        cell_.style = style ? ScannedCell::styleOf(*style) : ScannedCell::noStyle;
        cell_.value.clear();
        cell_.string.clear();
        cell_.hasValue = cell_.hasString = false;
        // The column is placed at the start tag so that a text-length refusal can name the cell.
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
    // Every start pushes exactly one role, which end pops, so the stack mirrors the open elements.
    roles_.push_back(role);
}

void SheetReading::text(std::string_view piece)
{
    // Text arrives in pieces; each append is checked against maxTextBytes before the bytes are
    // held.
    if (roles_.back() == Role::Value)
        appendText(cell_.value, piece, context_.limits, [&] { return cellName(cell_.column); });
    else if (roles_.back() == Role::Text)
        appendText(cell_.string, piece, context_.limits, [&] { return cellName(cell_.column); });
}

void SheetReading::end(std::string_view)
{
    // A cell is handed over at its end tag, once all of its texts have arrived.
    if (roles_.back() == Role::Cell)
        builder_.set(rowIndex_, cell_.column, cellOf(cell_.scanned()));
    roles_.pop_back();
}

SheetXmlTokenizer::Shortcut::Outcome SheetReading::read(char* at, char* end)
{
    // The shortcut applies only directly inside sheetData, between rows; otherwise the tokenizer
    // goes on.
    if (roles_.empty() || roles_.back() != Role::SheetData)
        return {at, false};
    for (;;) {
        auto outcome = scanner_.scan(at, end);
        // at still points at the row the scanner did not take, so none of that row is counted
        // twice.
        if (outcome != SheetRowScanner::Outcome::Read)
            return {at, outcome == SheetRowScanner::Outcome::Cut};
        takeScannedRow();
        // Blanks between rows are nothing to the sheet.
        at = xml::skipSpace(const_cast<char*>(scanner_.rowEnd()), end);
        // Anything that is not a tag after the blanks is left to the tokenizer.
        if (at == end || *at != '<')
            return {at, false};
    }
}

void SheetReading::takeScannedRow()
{
    startRow(scanner_.number());
    for (const auto& scanned : scanner_.cells()) {
        // Placing is the same as on the expat path, so a cell without a reference follows the
        // previous one.
        size_t column = placeColumn(scanned.column, scanned.reference);
        // Scanned texts bypass appendText, so their length is checked here.
        checkTextLength(scanned.text.size(), context_.limits, [&] { return cellName(column); });
        builder_.set(rowIndex_, column, cellOf(scanned));
    }
}

// The expat path hears both texts; the cell's kind reads one of them.
SheetRowScanner::ScannedCell SheetReading::PendingCell::scanned() const
{
    ScannedCell cell;
    cell.reference = reference;
    cell.kind = ScannedCell::kindOf(type);
    cell.style = style;
    // A cell typed as an inline string reads its <is>; every other kind reads its <v>, and a
    // missing element makes it hold Nothing.
    if (cell.kind == CellKind::InlineString) {
        cell.text = string;
        cell.holds = hasString ? Holds::String : Holds::Nothing;
    } else {
        cell.text = value;
        cell.holds = hasValue ? Holds::Value : Holds::Nothing;
    }
    return cell;
}

std::string SheetReading::cellName(size_t column) const
{
    // For column 2 at row index 4, this gives "the cell C5".
    return "the cell " + columnLetters(column) + std::to_string(rowIndex_ + 1);
}

void SheetReading::startRow(std::optional<std::string_view> number)
{
    // With r="3", rowIndex_ becomes 2, and a following row without r becomes 3.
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
    return placeColumn(ScannedCell::columnOf(reference), reference);
}

size_t SheetReading::placeColumn(std::uint32_t column, std::string_view reference)
{
    if (column == ScannedCell::badReference) [[unlikely]]
        refuseReference(reference);
    // After B1, a cell with no reference lands in column 2 (C); an explicit column also moves
    // nextColumn_.
    size_t placed = column == ScannedCell::nextColumn ? nextColumn_ : column;
    if (placed >= maxColumns) [[unlikely]]
        refuseColumn();
    nextColumn_ = placed + 1;
    return placed;
}

NumberFormat SheetReading::formatOf(std::uint32_t style) const
{
    // A style index beyond the known formats reads as a plain number rather than being refused.
    return style < context_.cellFormats.size() ? context_.cellFormats[style] : NumberFormat::Number;
}

Cell SheetReading::cellOf(const ScannedCell& cell) const
{
    if (cell.kind == CellKind::InlineString)
        return Cell::text(cell.holds == Holds::String ? unescapeText(cell.text) : std::string());
    // Every kind other than an inline string needs a <v>.
    if (cell.holds != Holds::Value)
        return Cell();
    std::string_view text = cell.text;
    switch (cell.kind) {
    case CellKind::Number:
        if (text.empty())
            return Cell();
        // ExcelDate decides from the format and the 1904 flag whether the number shows as a date
        // or a time.
        return ExcelDate::cell(readNumber(text, cell.reference), formatOf(cell.style), context_.date1904);
    case CellKind::SharedString: {
        size_t index = 0;
        auto result = std::from_chars(text.data(), text.data() + text.size(), index);
        // An index past the shared strings is refused and names the cell.
        if (result.ec != std::errc() || index >= context_.sharedStrings.size())
            throw WorkbookError(Kind::Damaged,
                                "the cell " + std::string(cell.reference) + " refers to a text the workbook lacks");
        return Cell::text(context_.sharedStrings[index]);
    }
    case CellKind::String: return Cell::text(unescapeText(text));
    // Only "1" and "true" read as true; any other text reads as false.
    case CellKind::Boolean: return Cell::boolean(text == "1" || text == "true");
    // Error values read as empty cells.
    case CellKind::Error: return Cell();
    case CellKind::Date: {
        // Text that does not parse as a date is kept as text; a Date format gives a date, and any
        // other format gives a date-time.
        auto date = sql::DateTime::parse(text);
        if (!date)
            return Cell::text(text);
        return formatOf(cell.style) == NumberFormat::Date ? Cell::date(*date) : Cell::dateTime(*date);
    }
    case CellKind::InlineString: break;
    }
    return Cell();
}

}  // namespace pensora::workbook
