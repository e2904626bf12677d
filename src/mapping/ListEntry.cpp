#include "mapping/ListEntry.h"

#include "sql/Value.h"

namespace pensora::mapping::ListEntry {

namespace {

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte offset of a character position; the text's size past its last character.
size_t byteOffset(std::string_view text, size_t characters)
{
    size_t offset = 0;
    while (offset < text.size() && characters > 0) {
        ++offset;
        while (offset < text.size() && continuationByte(text[offset]))
            ++offset;
        --characters;
    }
    return offset;
}

}  // namespace

size_t length(std::string_view text)
{
    size_t count = 0;
    for (char c : text)
        if (!continuationByte(c))
            ++count;
    return count;
}

std::string mid(std::string_view text, size_t start, size_t count)
{
    size_t from = byteOffset(text, start);
    size_t to = from + byteOffset(text.substr(from), count);
    return std::string(text.substr(from, to - from));
}

std::string padded(std::string_view text, size_t width)
{
    std::string out(text);
    size_t characters = length(text);
    if (characters < width)
        out.append(width - characters, ' ');
    return out;
}

std::string build(std::string_view officeName, std::string_view pincode, std::string_view fundaraCode)
{
    return padded(sql::trimmed(officeName), NameWidth) + padded(sql::trimmed(pincode), PincodeWidth) +
           padded(sql::trimmed(fundaraCode), CodeWidth);
}

std::string officeName(std::string_view entry) { return sql::trimmed(mid(entry, 0, NameWidth)); }

std::string fundaraCode(std::string_view entry)
{
    size_t characters = length(entry);
    size_t start = characters > CodeWidth ? characters - CodeWidth : 0;
    return sql::trimmed(mid(entry, start, CodeWidth));
}

std::string pincodeColumn(std::string_view entry) { return mid(entry, NameWidth, PincodeWidth); }

std::string hoCodePart(std::string_view entry) { return mid(entry, NameWidth + PincodeWidth + 2, 6); }

std::string first30(std::string_view entry) { return mid(entry, 0, RegisterNameWidth); }

std::string registerText(std::string_view poname, std::string_view pocode)
{
    return padded(sql::trimmed(poname), RegisterNameWidth) + padded(sql::trimmed(pocode), RegisterCodeWidth);
}

std::string registerName(std::string_view text) { return mid(text, 0, RegisterNameWidth); }

}  // namespace pensora::mapping::ListEntry
