#pragma once

#include <string>
#include <string_view>

namespace pensora::sql {

// Appends one Unicode code point to UTF-8 text, the encoding of every text the program holds.
// A code point UTF-8 cannot carry (a surrogate half, beyond U+10FFFF) becomes U+FFFD.
void appendUtf8(std::string& out, char32_t code);

inline bool continuesUtf8Character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The number of characters of UTF-8 text (what SQL Server's and the reports' widths count).
// Inline: the embedded server counts the characters of every text it stores.
inline size_t utf8Length(std::string_view text)
{
    size_t count = 0;
    for (char byte : text)
        count += !continuesUtf8Character(byte);
    return count;
}

// The byte offset at which the character of this index starts; the text's size when it has
// fewer characters.
inline size_t utf8Offset(std::string_view text, size_t characterIndex)
{
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (continuesUtf8Character(text[i]))
            continue;
        if (seen == characterIndex)
            return i;
        ++seen;
    }
    return text.size();
}

}  // namespace pensora::sql
