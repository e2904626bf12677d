#include "workbook/XmlText.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace pensora::workbook::xml {

namespace {

constexpr bool isXmlCharacter(char32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The length of the UTF-8 sequence of one XML character at `at`, or 0.
size_t characterLength(const char* at, const char* end)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(at[i]); };
    size_t length = byte(0) >= 0xF0 ? 4 : byte(0) >= 0xE0 ? 3 : byte(0) >= 0xC2 ? 2 : 0;
    if (length == 0 || byte(0) > 0xF4 || static_cast<size_t>(end - at) < length)
        return 0;
    char32_t code = byte(0) & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    return code >= smallest[length] && isXmlCharacter(code) ? length : 0;
}

char* writeUtf8(char* out, char32_t code)
{
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | code >> 6);
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | code >> 12);
        *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | code >> 18);
        *out++ = static_cast<char>(0x80 | (code >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// The reference at `at` (its '&') written at `out`, which is never ahead of it, since a
// reference is longer than its character; the position after it, or null.
const char* reference(const char* at, const char* end, char*& out)
{
    const char* semicolon = static_cast<const char*>(std::memchr(at, ';', static_cast<size_t>(std::min<std::ptrdiff_t>(end - at, 12))));
    if (!semicolon)
        return nullptr;
    std::string_view name(at + 1, static_cast<size_t>(semicolon - at - 1));
    static constexpr std::pair<std::string_view, char> predefined[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, character] : predefined) {
        if (name == entity) {
            *out++ = character;
            return semicolon + 1;
        }
    }
    if (name.size() < 2 || name[0] != '#')
        return nullptr;
    bool hex = name[1] == 'x';
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty())
        return nullptr;
    char32_t code = 0;
    for (char c : digits) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return nullptr;
        code = code * (hex ? 16 : 10) + digit;
        if (code > 0x10FFFF)
            return nullptr;
    }
    if (!isXmlCharacter(code))
        return nullptr;
    out = writeUtf8(out, code);
    return semicolon + 1;
}

}  // namespace

char* decode(const char* begin, const char* end, char* out, bool attribute)
{
    const char* in = begin;
    while (in < end && plainTextBytes[static_cast<unsigned char>(*in)] && (!attribute || (*in != '\t' && *in != '\n')))
        ++in;
    if (out != begin)
        std::memmove(out, begin, static_cast<size_t>(in - begin));
    out += in - begin;
    while (in < end) {
        unsigned char c = static_cast<unsigned char>(*in);
        if (plainTextBytes[c] && !(attribute && (c == '\t' || c == '\n'))) {
            *out++ = *in++;
        } else if (c == '&') {
            in = reference(in, end, out);
            if (!in)
                return nullptr;
        } else if (c == '\r' || c == '\t' || c == '\n') {
            *out++ = attribute ? ' ' : '\n';
            if (c == '\r' && in + 1 < end && in[1] == '\n')
                ++in;
            ++in;
        } else if (c == ']') {
            // "]]>" may not stand in a text.
            if (!attribute && end - in >= 3 && in[1] == ']' && in[2] == '>')
                return nullptr;
            *out++ = *in++;
        } else if (c >= 0x80) {
            size_t length = characterLength(in, end);
            if (length == 0)
                return nullptr;
            std::memmove(out, in, length);
            out += length;
            in += length;
        } else {
            return nullptr;  // '<' or a control character
        }
    }
    return out;
}

}  // namespace pensora::workbook::xml
