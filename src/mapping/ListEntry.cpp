#include "mapping/ListEntry.h"

#include "sql/Utf8.h"
#include "sql/Value.h"

namespace pensora::mapping::ListEntry {

size_t length(std::string_view text) { return sql::utf8Length(text); }

std::string mid(std::string_view text, size_t start, size_t count)
{
    size_t from = sql::utf8Offset(text, start);
    size_t to = from + sql::utf8Offset(text.substr(from), count);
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
