/*
 * Scans one <row> of sheet XML in a single pass over bytes already in memory, and collects its
 * cells as views into those bytes. The result is Read, Cut when the bytes end before the row does,
 * or Declined for any shape it does not take. scan() resets the per-row state, and row() reads the
 * start tag and then each child through children(), which stops at the matching end tag. Each cell
 * first tries commonCell's fixed byte pattern; when that fails for any reason, the cell is read
 * again from its '<' by the general startTag, attribute and textOf path. Every reader returns the
 * position after what it read, or null, and cut_ tells a shortage of bytes from a refusal.
 */
#include "workbook/SheetRowScanner.h"

#include "workbook/XmlText.h"

#include <array>
#include <charconv>
#include <cstring>

namespace pensora::workbook {

namespace {

// The bytes an attribute value may hold and be taken as it stands: no reference to decode, no
// blank to turn into a space.
constexpr std::array<bool, 256> plainAttributeBytes = [] {
    // Only 0x20 to 0x7E can be plain, so tabs, line breaks and every byte of 0x80 or above decline
    // the row. Both quote bytes count as plain here, and each reader stops at its own closing
    // quote.
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x7F; ++c)
        plain[static_cast<size_t>(c)] = c != '&' && c != '<';
    return plain;
}();

bool isPlainText(char c) { return xml::plainTextBytes[static_cast<unsigned char>(c)]; }
bool isPlainAttribute(char c) { return plainAttributeBytes[static_cast<unsigned char>(c)]; }

// Names here are a few bytes long: a loop costs less than a call to memcmp.
bool equal(const char* at, size_t size, std::string_view other)
{
    if (size != other.size())
        return false;
    for (size_t i = 0; i < size; ++i)
        if (at[i] != other[i])
            return false;
    return true;
}

using ScannedCell = SheetRowScanner::ScannedCell;

// The letters and digits of a reference from `at`: where they stop, and the column they name, or
// badReference when they name none. Read in one pass, as a sheet has a reference in every cell.
const char* readReference(const char* at, const char* end, std::uint32_t& column)
{
    // Each loop checks its limit before adding a digit, so the sums stay small: letters reaches at
    // most 16,384 * 26 + 26. Extra letters leave `at` on a letter. For XFD: 24, then 24*26+6 =
    // 630, then 630*26+4 = 16,384, which is column 16,383.
    std::uint32_t letters = 0;
    while (at < end && *at >= 'A' && *at <= 'Z' && letters <= ScannedCell::maxColumns)
        letters = letters * 26 + static_cast<std::uint32_t>(*at++ - 'A' + 1);
    const char* digits = at;
    std::uint32_t number = 0;
    while (at < end && *at >= '0' && *at <= '9' && number <= ScannedCell::maxRows)
        number = number * 10 + static_cast<std::uint32_t>(*at++ - '0');
    // A reference needs at least one letter. Digits, when present, must give a row from 1 to
    // maxRows, so A0 and A1048577 name nothing, while a bare column such as B is taken.
    bool named = letters != 0 && letters <= ScannedCell::maxColumns && number <= ScannedCell::maxRows &&
                 (at == digits || number != 0);
    column = named ? letters - 1 : ScannedCell::badReference;
    return at;
}

}  // namespace

ScannedCell::Kind ScannedCell::kindOf(std::string_view type)
{
    // Switched on length first, so most types cost one byte compared. A type of any other length
    // or letter, such as n, is a number.
    switch (type.size()) {
    case 1:
        switch (type[0]) {
        case 's': return Kind::SharedString;
        case 'b': return Kind::Boolean;
        case 'e': return Kind::Error;
        case 'd': return Kind::Date;
        default: return Kind::Number;
        }
    case 3: return type == "str" ? Kind::String : Kind::Number;
    case 9: return type == "inlineStr" ? Kind::InlineString : Kind::Number;
    default: return Kind::Number;
    }
}

std::uint32_t ScannedCell::columnOf(std::string_view reference)
{
    // An absent reference places the cell after the previous one. Any bytes left after the letters
    // and digits, such as a '$' or a lowercase letter, make it bad.
    if (reference.empty())
        return nextColumn;
    std::uint32_t column = badReference;
    const char* end = reference.data() + reference.size();
    return readReference(reference.data(), end, column) == end ? column : badReference;
}

std::uint32_t ScannedCell::styleOf(std::string_view style)
{
    // from_chars takes no leading blanks, so they are skipped here. It stops at the first
    // non-digit, so 12x gives 12, while a sign, no digit, or a value past uint32 gives 0.
    while (!style.empty() && xml::isSpace(style.front()))
        style.remove_prefix(1);
    std::uint32_t value = 0;
    if (std::from_chars(style.data(), style.data() + style.size(), value).ec != std::errc())
        return 0;
    return value;
}

std::optional<std::string_view> SheetRowScanner::Tag::attribute(std::string_view wanted) const
{
    for (size_t i = 0; i < attributeCount; ++i)
        if (equal(attributeNames[i].at, attributeNames[i].size, wanted))
            return attributeValues[i].view();
    return std::nullopt;
}

bool SheetRowScanner::Tag::is(std::string_view localName) const
{
    // The prefix ends at the first colon, so x:row and row both match row; end tags are later
    // compared with the full prefixed name.
    for (size_t i = 0; i < name.size; ++i)
        if (name.at[i] == ':')
            return equal(name.at + i + 1, name.size - i - 1, localName);
    return equal(name.at, name.size, localName);
}

SheetRowScanner::Outcome SheetRowScanner::scan(const char* at, const char* end)
{
    end_ = end;
    cut_ = false;
    cells_.clear();
    decodedSize_ = 0;
    // decoded_ grows only here, before any text is decoded, so the views textOf hands out into it
    // are not moved by a resize during the scan.
    if (decoded_.size() < static_cast<size_t>(end - at))
        decoded_.resize(static_cast<size_t>(end - at));
    rowEnd_ = row(at);
    // A null rowEnd_ with cut_ unset means some reader refused the bytes.
    return rowEnd_ ? Outcome::Read : cut_ ? Outcome::Cut : Outcome::Declined;
}

template <typename ReadChild>
const char* SheetRowScanner::children(const char* at, const Tag& tag, ReadChild readChild)
{
    // An empty start tag such as <row/> has no children and no end tag.
    if (tag.empty)
        return at;
    for (const char* next = at;;) {
        next = blanks(next);
        if (!next)
            return nullptr;
        // A '<' as the last byte cannot yet tell an end tag from a child.
        if (next + 1 == end_)
            return cutHere();
        if (next[1] == '/')
            return endTag(next, tag.name.view());
        next = readChild(next);
        if (!next)
            return nullptr;
    }
}

const char* SheetRowScanner::row(const char* at)
{
    Tag tag;
    const char* next = startTag(at, tag);
    if (!next || !tag.is("row"))
        return nullptr;
    // Reset for each row. A row without r leaves it empty, which also turns the fast reference
    // match off.
    number_ = std::nullopt;
    for (size_t i = 0; i < tag.attributeCount; ++i)
        if (equal(tag.attributeNames[i].at, tag.attributeNames[i].size, "r"))
            number_ = tag.attributeValues[i].view();
    // Must run before the cells are read, since referenceValue compares against the digits stored
    // here.
    learnRowDigits();
    return children(next, tag, [&](const char* child) { return cell(child); });
}

const char* SheetRowScanner::cell(const char* at)
{
    // A null from commonCell is not a refusal: it may mean too few bytes or an unusual shape. The
    // cell is read again from the same '<' by the general path, which is also where cut_ gets set
    // when the bytes end.
    if (const char* next = commonCell(at))
        return next;
    Tag tag;
    const char* next = startTag(at, tag);
    if (!next || !tag.is("c"))
        return nullptr;
    ScannedCell& scanned = cells_.emplace_back();
    for (size_t i = 0; i < tag.attributeCount; ++i) {
        // Only one-letter names count. Longer names, prefixed ones included, are still parsed for
        // syntax and for duplicates.
        if (tag.attributeNames[i].size != 1)
            continue;
        std::string_view value = tag.attributeValues[i].view();
        switch (tag.attributeNames[i].at[0]) {
        case 'r':
            scanned.reference = value;
            scanned.column = ScannedCell::columnOf(value);
            break;
        case 't': scanned.kind = ScannedCell::kindOf(value); break;
        case 's': scanned.style = ScannedCell::styleOf(value); break;
        default: break;
        }
    }
    // Kept per cell, so a second <f> declines the row.
    bool formulaSeen = false;
    return children(next, tag, [&](const char* child) { return cellChild(child, scanned, formulaSeen); });
}

// The shapes nearly every cell has, taken byte by byte: <c r="A1" s="1" t="s"> (each attribute at
// most once, in any order, its value plain) and then <v>text</v></c> or <is><t>text</t></is></c>
// with a plain text, or <c .../>. Null for any other, which cell() then reads in full.
const char* SheetRowScanner::commonCell(const char* at)
{
    // Needs <c and at least one more byte. A longer name that starts with c, such as <col, fails
    // in commonCellInto on its third byte.
    if (end_ - at < 3 || at[1] != 'c')
        return nullptr;
    // Written where it is kept: a copy would read back what was just written in pieces.
    const char* after = commonCellInto(at + 2, cells_.emplace_back());
    // A failed attempt leaves no cell behind for cell() to add a second time.
    if (!after)
        cells_.pop_back();
    return after;
}

const char* SheetRowScanner::commonCellInto(const char* next, ScannedCell& scanned)
{
    // Bits 1, 2 and 4 mark r, s and t. A repeat, or any other name, gives up on the fast path
    // rather than judging it here.
    unsigned seen = 0;
    for (;;) {
        if (end_ - next < 2)
            return nullptr;
        if (next[0] == '>' || (next[0] == '/' && next[1] == '>'))
            break;
        // Exactly one space, a one-letter name, '=' and a double quote. Any other spacing, or a
        // single quote, goes to the general path.
        if (end_ - next < 4 || next[0] != ' ' || next[2] != '=' || next[3] != '"')
            return nullptr;
        unsigned bit = next[1] == 'r' ? 1 : next[1] == 's' ? 2 : next[1] == 't' ? 4 : 0;
        if (bit == 0 || (seen & bit))
            return nullptr;
        seen |= bit;
        const char* value = next + 4;
        if (bit == 1) {
            next = referenceValue(value, scanned);
        } else if (bit == 4) {
            next = typeValue(value, scanned);
        } else {
            next = plainValue(value);
            if (!next)
                return nullptr;
            // next - 1 leaves out the closing quote: s="12" gives the view 12.
            scanned.style = ScannedCell::styleOf(std::string_view(value, static_cast<size_t>(next - 1 - value)));
        }
        if (!next)
            return nullptr;
    }
    // <c .../> holds nothing and ends here.
    if (next[0] == '/')
        return next + 2;
    // After '>', only plain text closed at once by </v></c> or </t></is></c> is taken. A '&', a
    // formula, blanks between tags or a prefix make a literal fail, and the cell is reread in
    // full.
    if (const char* text = literal(next + 1, "<v>")) {
        const char* stop = plainRun(text);
        scanned.text = std::string_view(text, static_cast<size_t>(stop - text));
        scanned.holds = ScannedCell::Holds::Value;
        return literal(stop, "</v></c>");
    }
    if (const char* text = literal(next + 1, "<is><t>")) {
        const char* stop = plainRun(text);
        scanned.text = std::string_view(text, static_cast<size_t>(stop - text));
        scanned.holds = ScannedCell::Holds::String;
        return literal(stop, "</t></is></c>");
    }
    return nullptr;
}

void SheetRowScanner::learnRowDigits()
{
    // Cleared first, so every early return leaves the fast match off.
    rowDigitsLength_ = 0;
    // At most seven digits, so with the quote they fit the eight-byte word; maxRows itself has
    // seven digits.
    if (!number_ || number_->empty() || number_->size() >= sizeof rowDigits_)
        return;
    std::uint32_t value = 0;
    for (char c : *number_) {
        if (c < '0' || c > '9')
            return;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value == 0 || value > ScannedCell::maxRows)
        return;
    // The word holds the digits, then the quote, then zeros, and the mask is 0xFF over exactly
    // those bytes. For row 12 that is 1 2 " and FF FF FF 00 00 00 00 00, length 3. Both are laid
    // out byte by byte through memcpy, so the comparison does not depend on byte order.
    char digits[sizeof rowDigits_] = {}, mask[sizeof rowDigits_] = {};
    std::memcpy(digits, number_->data(), number_->size());
    digits[number_->size()] = '"';
    std::memset(mask, 0xFF, number_->size() + 1);
    std::memcpy(&rowDigits_, digits, sizeof rowDigits_);
    std::memcpy(&rowDigitsMask_, mask, sizeof rowDigitsMask_);
    rowDigitsLength_ = number_->size() + 1;
}

const char* SheetRowScanner::referenceValue(const char* at, ScannedCell& scanned) const
{
    // A cell's reference names its own row nearly always: after the letters, the row's digits
    // and the closing quote, compared at once.
    if (rowDigitsLength_ != 0) {
        // Including the quote keeps row 12 from matching a reference ending in 123. In row 7, AB7"
        // gives letters 1*26+2 = 28, column 27, the reference AB7 and the position after the
        // quote. With fewer than eight bytes left, eight stays 0 and cannot match a pattern
        // holding a quote, so the general reading below takes over.
        const char* digits = at;
        std::uint32_t letters = 0;
        while (digits < end_ && *digits >= 'A' && *digits <= 'Z' && letters <= ScannedCell::maxColumns)
            letters = letters * 26 + static_cast<std::uint32_t>(*digits++ - 'A' + 1);
        std::uint64_t eight = 0;
        if (end_ - digits >= 8)
            std::memcpy(&eight, digits, sizeof eight);
        if (letters != 0 && letters <= ScannedCell::maxColumns && (eight & rowDigitsMask_) == rowDigits_) {
            scanned.column = letters - 1;
            scanned.reference = std::string_view(at, static_cast<size_t>(digits - at) + rowDigitsLength_ - 1);
            return digits + rowDigitsLength_;
        }
    }
    const char* stop = readReference(at, end_, scanned.column);
    // A reference of letters and digits alone ends at the quote, and an empty one, r="", places
    // the cell after the previous one.
    if (stop < end_ && *stop == '"') {
        if (stop == at)
            scanned.column = ScannedCell::nextColumn;
        scanned.reference = std::string_view(at, static_cast<size_t>(stop - at));
        return stop + 1;
    }
    // Any other plain bytes keep the reference as written but name no column. A non-plain byte
    // declines the fast path.
    const char* after = plainValue(stop);
    if (!after)
        return nullptr;
    scanned.reference = std::string_view(at, static_cast<size_t>(after - 1 - at));
    scanned.column = ScannedCell::badReference;
    return after;
}

const char* SheetRowScanner::typeValue(const char* at, ScannedCell& scanned) const
{
    // inlineStr is tried as a literal. The one-byte types, such as s for shared strings, are
    // caught by oneByte without a scan for the quote.
    if (const char* after = literal(at, "inlineStr\"")) {
        scanned.kind = ScannedCell::Kind::InlineString;
        return after;
    }
    bool oneByte = end_ - at >= 2 && at[0] != '"' && isPlainAttribute(at[0]) && at[1] == '"';
    const char* after = oneByte ? at + 2 : plainValue(at);
    if (after)
        scanned.kind = ScannedCell::kindOf(std::string_view(at, static_cast<size_t>(after - 1 - at)));
    return after;
}

const char* SheetRowScanner::plainValue(const char* at) const
{
    // Returns the position after the closing quote. A non-plain byte or the end of the bytes gives
    // null without setting cut_, and the general path then tells the two apart.
    while (at < end_ && *at != '"' && isPlainAttribute(*at))
        ++at;
    return at < end_ && *at == '"' ? at + 1 : nullptr;
}

// Byte by byte: a sheet's texts are mostly shorter than a word, and eight bytes judged at once
// measured slower for them.
const char* SheetRowScanner::plainRun(const char* at) const
{
    while (at < end_ && isPlainText(*at))
        ++at;
    return at;
}

// A cell's <v>, <is> or <f>, each at most once; the formula's text is the spreadsheet's, not the
// cell's value, and is only checked.
const char* SheetRowScanner::cellChild(const char* at, ScannedCell& cell, bool& formulaSeen)
{
    Tag tag;
    const char* next = startTag(at, tag);
    if (!next)
        return nullptr;
    std::string_view text;
    // A cell with both a value and an inline string is left to the tokenizer, which tells
    // whose text is too long in the order they come.
    if (tag.is("v") && cell.holds == ScannedCell::Holds::Nothing) {
        next = textOf(next, tag, text);
        cell.text = text;
        cell.holds = ScannedCell::Holds::Value;
        return next;
    }
    if (tag.is("is") && cell.holds == ScannedCell::Holds::Nothing)
        return inlineString(next, tag, cell);
    if (tag.is("f") && !formulaSeen) {
        formulaSeen = true;
        // The formula's text is read only to reach its end tag, and its view is dropped.
        return textOf(next, tag, text);
    }
    return nullptr;
}

const char* SheetRowScanner::inlineString(const char* at, const Tag& is, ScannedCell& cell)
{
    // An <is/>, or an <is> whose only content is blanks, stays an empty string.
    cell.text = std::string_view();
    cell.holds = ScannedCell::Holds::String;
    bool textSeen = false;
    return children(at, is, [&](const char* child) -> const char* {
        Tag tag;
        const char* next = startTag(child, tag);
        // A second <t>, or any other child such as a rich text run, declines the row.
        if (!next || textSeen || !tag.is("t"))
            return nullptr;
        textSeen = true;
        std::string_view text;
        next = textOf(next, tag, text);
        cell.text = text;
        return next;
    });
}

const char* SheetRowScanner::textOf(const char* at, const Tag& tag, std::string_view& text)
{
    // Cleared so that an empty element leaves an empty text.
    text = {};
    if (tag.empty)
        return at;
    const char* stop = plainRun(at);
    // Text that runs to the end of the bytes may go on, so it is a cut, not a text.
    if (stop == end_)
        return cutHere();
    if (*stop != '<') {
        // A byte plainTextBytes rejects sends the whole run up to the next '<' through
        // xml::decode. The result is appended to decoded_ after earlier texts, so their views stay
        // intact, and a failed decode declines.
        stop = static_cast<const char*>(std::memchr(stop, '<', static_cast<size_t>(end_ - stop)));
        if (!stop)
            return cutHere();
        char* out = decoded_.data() + decodedSize_;
        char* outEnd = xml::decode(at, stop, out, false);
        if (!outEnd)
            return nullptr;
        decodedSize_ += static_cast<size_t>(outEnd - out);
        text = std::string_view(out, static_cast<size_t>(outEnd - out));
    } else {
        text = std::string_view(at, static_cast<size_t>(stop - at));
    }
    // A '<' not followed by '/' is a child element inside the text element, which this scanner
    // does not take.
    if (stop + 1 == end_)
        return cutHere();
    if (stop[1] != '/')
        return nullptr;
    return endTag(stop, tag.name.view());
}

const char* SheetRowScanner::startTag(const char* at, Tag& tag)
{
    const char* nameStart = at + 1;
    const char* next = xml::nameEnd(nameStart, end_);
    // A name that reaches end_ may go on past the bytes, so it cuts; a null from nameEnd refuses.
    if (nameStart >= end_ || next == end_)
        return cutHere();
    if (!next)
        return nullptr;
    tag.name = {nameStart, static_cast<size_t>(next - nameStart)};
    for (;;) {
        const char* after = xml::skipSpace(next, end_);
        // A '/' as the last byte could still become '/>', so it also cuts.
        if (after == end_ || (after[0] == '/' && after + 1 == end_))
            return cutHere();
        if (after[0] == '>')
            return after + 1;
        if (after[0] == '/') {
            tag.empty = true;
            return after[1] == '>' ? after + 2 : nullptr;
        }
        if (after == next)
            return nullptr;  // attributes are set apart by blanks
        next = attribute(after, tag);
        if (!next)
            return nullptr;
    }
}

const char* SheetRowScanner::attribute(const char* at, Tag& tag)
{
    const char* nameEnd = xml::nameEnd(at, end_);
    if (!nameEnd || nameEnd == end_)
        return nameEnd ? cutHere() : nullptr;
    const char* equals = xml::skipSpace(nameEnd, end_);
    // Blanks may stand on both sides of '='. Without an '=', quote stays at equals and the test
    // below refuses.
    const char* quote = equals < end_ && *equals == '=' ? xml::skipSpace(equals + 1, end_) : equals;
    if (quote == end_)
        return cutHere();
    if (quote == equals || (*quote != '"' && *quote != '\''))
        return nullptr;
    const char* valueEnd = quote + 1;
    // The value may hold the other quote byte. It stops at its own quote, or at a byte that would
    // need decoding or normalising, which declines.
    while (valueEnd < end_ && *valueEnd != *quote && plainAttributeBytes[static_cast<unsigned char>(*valueEnd)])
        ++valueEnd;
    if (valueEnd == end_)
        return cutHere();
    std::string_view name(at, static_cast<size_t>(nameEnd - at));
    // At most eight attributes, each name once, so attribute() finds the only value a name has.
    if (*valueEnd != *quote || tag.attributeCount == mostAttributes || tag.attribute(name))
        return nullptr;
    tag.attributeNames[tag.attributeCount] = {at, name.size()};
    tag.attributeValues[tag.attributeCount++] = {quote + 1, static_cast<size_t>(valueEnd - quote - 1)};
    return valueEnd + 1;
}

// `at` is "</"; the end tag of `name`.
const char* SheetRowScanner::endTag(const char* at, std::string_view name)
{
    const char* nameStart = at + 2;
    // Needs every byte of the name and one more to see what follows it; otherwise the bytes ended
    // first.
    if (static_cast<size_t>(end_ - nameStart) <= name.size())
        return cutHere();
    // Compared with the start tag's full name, prefix included, since XML requires end tags to
    // match exactly.
    if (!equal(nameStart, name.size(), name))
        return nullptr;
    const char* close = xml::skipSpace(nameStart + name.size(), end_);
    if (close == end_)
        return cutHere();
    return *close == '>' ? close + 1 : nullptr;
}

// Blanks up to the next tag.
const char* SheetRowScanner::blanks(const char* at)
{
    const char* next = xml::skipSpace(at, end_);
    if (next == end_)
        return cutHere();
    // Any other byte is text between elements, which no shape here allows.
    return *next == '<' ? next : nullptr;
}

const char* SheetRowScanner::cutHere()
{
    // Only the flag tells a cut from a refusal, and each caller passes the null up unchanged.
    cut_ = true;
    return nullptr;
}

}  // namespace pensora::workbook
