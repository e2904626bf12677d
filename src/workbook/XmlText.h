#pragma once

#include <array>
#include <string_view>

namespace pensora::workbook::xml {

// The pieces of plain XML that the sheet readers recognise without expat: blanks, ASCII names
// and texts with the predefined entities and character references, in UTF-8.

constexpr bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

inline constexpr std::array<bool, 256> nameBytes = [] {
    std::array<bool, 256> name{};
    for (int c = 0; c < 256; ++c)
        name[static_cast<size_t>(c)] = isNameStart(static_cast<char>(c)) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    return name;
}();

constexpr bool isNameCharacter(char c) { return nameBytes[static_cast<unsigned char>(c)]; }

// The bytes a text copies without a second look.
inline constexpr std::array<bool, 256> plainTextBytes = [] {
    std::array<bool, 256> plain{};
    // DEL is left to expat's judgement.
    for (int c = 0x20; c < 0x7F; ++c)
        plain[static_cast<size_t>(c)] = c != '&' && c != '<' && c != ']';
    plain['\t'] = plain['\n'] = true;
    return plain;
}();

template <typename Char>
Char* skipSpace(Char* at, Char* end)
{
    while (at < end && isSpace(*at))
        ++at;
    return at;
}

// The end of the name starting at `at`, or null when none starts there.
template <typename Char>
Char* nameEnd(Char* at, Char* end)
{
    if (at >= end || !isNameStart(*at))
        return nullptr;
    while (++at < end && isNameCharacter(*at)) {
    }
    return at;
}

// The name without its namespace prefix ("x:row" is "row").
inline std::string_view localName(std::string_view name)
{
    size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Decodes a text or an attribute value into `out` (which may be `begin`: a decoded text is never
// longer), normalising line ends as XML wants (and, in an attribute value, every blank to a
// space); the end of what it wrote, or null when expat must judge the text.
char* decode(const char* begin, const char* end, char* out, bool attribute);

}  // namespace pensora::workbook::xml
