#include "workbook/SheetRowScanner.h"

#include "workbook/XmlText.h"

#include <array>
#include <cstring>

namespace pensora::workbook {

namespace {

// The bytes an attribute value may hold and be taken as it stands: no reference to decode, no
// blank to turn into a space.
constexpr std::array<bool, 256> plainAttributeBytes = [] {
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

}  // namespace

std::optional<std::string_view> SheetRowScanner::Tag::attribute(std::string_view wanted) const
{
    for (size_t i = 0; i < attributeCount; ++i)
        if (equal(attributeNames[i].at, attributeNames[i].size, wanted))
            return attributeValues[i].view();
    return std::nullopt;
}

bool SheetRowScanner::Tag::is(std::string_view localName) const
{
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
    if (decoded_.size() < static_cast<size_t>(end - at))
        decoded_.resize(static_cast<size_t>(end - at));
    rowEnd_ = row(at);
    return rowEnd_ ? Outcome::Read : cut_ ? Outcome::Cut : Outcome::Declined;
}

template <typename ReadChild>
const char* SheetRowScanner::children(const char* at, const Tag& tag, ReadChild readChild)
{
    if (tag.empty)
        return at;
    for (const char* next = at;;) {
        next = blanks(next);
        if (!next)
            return nullptr;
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
    number_ = std::nullopt;
    for (size_t i = 0; i < tag.attributeCount; ++i)
        if (equal(tag.attributeNames[i].at, tag.attributeNames[i].size, "r"))
            number_ = tag.attributeValues[i].view();
    return children(next, tag, [&](const char* child) { return cell(child); });
}

const char* SheetRowScanner::cell(const char* at)
{
    if (const char* next = commonCell(at))
        return next;
    Tag tag;
    const char* next = startTag(at, tag);
    if (!next || !tag.is("c"))
        return nullptr;
    ScannedCell& scanned = cells_.emplace_back();
    for (size_t i = 0; i < tag.attributeCount; ++i) {
        if (tag.attributeNames[i].size != 1)
            continue;
        std::string_view value = tag.attributeValues[i].view();
        switch (tag.attributeNames[i].at[0]) {
        case 'r': scanned.reference = value; break;
        case 't': scanned.type = value; break;
        case 's': scanned.style = value; break;
        default: break;
        }
    }
    bool formulaSeen = false;
    return children(next, tag, [&](const char* child) { return cellChild(child, scanned, formulaSeen); });
}

// The shapes nearly every cell has, taken byte by byte: <c r="A1" s="1" t="s"> (each attribute at
// most once, in any order, its value plain) and then <v>text</v></c> or <is><t>text</t></is></c>
// with a plain text, or <c .../>. Null for any other, which cell() then reads in full.
const char* SheetRowScanner::commonCell(const char* at)
{
    if (end_ - at < 3 || at[1] != 'c')
        return nullptr;
    ScannedCell& scanned = cells_.emplace_back();
    const char* after = commonCellInto(at + 2, scanned);
    if (!after)
        cells_.pop_back();
    return after;
}

const char* SheetRowScanner::commonCellInto(const char* next, ScannedCell& scanned)
{
    unsigned seen = 0;
    for (;;) {
        if (end_ - next < 2)
            return nullptr;
        if (next[0] == '>' || (next[0] == '/' && next[1] == '>'))
            break;
        if (end_ - next < 4 || next[0] != ' ' || next[2] != '=' || next[3] != '"')
            return nullptr;
        unsigned bit = next[1] == 'r' ? 1 : next[1] == 's' ? 2 : next[1] == 't' ? 4 : 0;
        if (bit == 0 || (seen & bit))
            return nullptr;
        seen |= bit;
        const char* valueEnd = next + 4;
        while (valueEnd < end_ && *valueEnd != '"' && isPlainAttribute(*valueEnd))
            ++valueEnd;
        if (valueEnd == end_ || *valueEnd != '"')
            return nullptr;
        std::string_view value(next + 4, static_cast<size_t>(valueEnd - next - 4));
        (bit == 1 ? scanned.reference : bit == 4 ? scanned.type : scanned.style.emplace()) = value;
        next = valueEnd + 1;
    }
    if (next[0] == '/')
        return next + 2;
    if (const char* text = literal(next + 1, "<v>")) {
        const char* stop = plainRun(text);
        scanned.value = std::string_view(text, static_cast<size_t>(stop - text));
        return literal(stop, "</v></c>");
    }
    if (const char* text = literal(next + 1, "<is><t>")) {
        const char* stop = plainRun(text);
        scanned.string = std::string_view(text, static_cast<size_t>(stop - text));
        return literal(stop, "</t></is></c>");
    }
    return nullptr;
}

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
    if (tag.is("v") && !cell.value && !cell.string) {
        next = textOf(next, tag, text);
        cell.value = text;
        return next;
    }
    if (tag.is("is") && !cell.string && !cell.value)
        return inlineString(next, tag, cell.string);
    if (tag.is("f") && !formulaSeen) {
        formulaSeen = true;
        return textOf(next, tag, text);
    }
    return nullptr;
}

const char* SheetRowScanner::inlineString(const char* at, const Tag& is, std::optional<std::string_view>& string)
{
    string = std::string_view();
    bool textSeen = false;
    return children(at, is, [&](const char* child) -> const char* {
        Tag tag;
        const char* next = startTag(child, tag);
        if (!next || textSeen || !tag.is("t"))
            return nullptr;
        textSeen = true;
        std::string_view text;
        next = textOf(next, tag, text);
        string = text;
        return next;
    });
}

const char* SheetRowScanner::textOf(const char* at, const Tag& tag, std::string_view& text)
{
    text = {};
    if (tag.empty)
        return at;
    const char* stop = at;
    while (stop < end_ && isPlainText(*stop))
        ++stop;
    if (stop == end_)
        return cutHere();
    if (*stop != '<') {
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
    if (nameStart >= end_ || next == end_)
        return cutHere();
    if (!next)
        return nullptr;
    tag.name = {nameStart, static_cast<size_t>(next - nameStart)};
    for (;;) {
        const char* after = xml::skipSpace(next, end_);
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
    const char* quote = equals < end_ && *equals == '=' ? xml::skipSpace(equals + 1, end_) : equals;
    if (quote == end_)
        return cutHere();
    if (quote == equals || (*quote != '"' && *quote != '\''))
        return nullptr;
    const char* valueEnd = quote + 1;
    while (valueEnd < end_ && *valueEnd != *quote && plainAttributeBytes[static_cast<unsigned char>(*valueEnd)])
        ++valueEnd;
    if (valueEnd == end_)
        return cutHere();
    std::string_view name(at, static_cast<size_t>(nameEnd - at));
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
    if (static_cast<size_t>(end_ - nameStart) <= name.size())
        return cutHere();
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
    return *next == '<' ? next : nullptr;
}

const char* SheetRowScanner::cutHere()
{
    cut_ = true;
    return nullptr;
}

}  // namespace pensora::workbook
