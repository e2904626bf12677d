#include "workbook/SheetXmlTokenizer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <strings.h>

namespace pensora::workbook {

namespace {

// A token longer than this is no plain sheet's; expat reads it in pieces instead.
constexpr size_t longestToken = 1 << 20;

constexpr bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

constexpr bool isNameCharacter(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The bytes a text or an attribute value copies without a second look.
constexpr std::array<bool, 256> plainBytes = [] {
    std::array<bool, 256> plain{};
    // DEL is left to expat's judgement.
    for (int c = 0x20; c < 0x7F; ++c)
        plain[static_cast<size_t>(c)] = c != '&' && c != '<' && c != ']';
    plain['\t'] = plain['\n'] = true;
    return plain;
}();

char* skipSpace(char* at, char* end)
{
    while (at < end && isSpace(*at))
        ++at;
    return at;
}

// The end of the name starting at `at`, or null when none starts there.
char* nameEnd(char* at, char* end)
{
    if (at >= end || !isNameStart(*at))
        return nullptr;
    while (++at < end && isNameCharacter(*at)) {
    }
    return at;
}

std::string_view localName(std::string_view name)
{
    size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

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

// Decodes a text or an attribute value in place, normalising line ends as XML wants (and, in an
// attribute value, every blank to a space); the new end, or null when expat must judge it.
char* decode(char* begin, char* end, bool attribute)
{
    char* in = begin;
    while (in < end && plainBytes[static_cast<unsigned char>(*in)] && (!attribute || (*in != '\t' && *in != '\n')))
        ++in;
    char* out = in;
    while (in < end) {
        unsigned char c = static_cast<unsigned char>(*in);
        if (plainBytes[c] && !(attribute && (c == '\t' || c == '\n'))) {
            *out++ = *in++;
        } else if (c == '&') {
            in = const_cast<char*>(reference(in, end, out));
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

// `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>` with its parts optional after the
// version, in either quotes: the end of the declaration at `at`, or null for any other.
const char* declarationEnd(const char* at, const char* end)
{
    std::string_view rest(at, static_cast<size_t>(end - at));
    size_t close = rest.find("?>");
    if (close == std::string_view::npos)
        return nullptr;
    std::string_view inside = rest.substr(5, close - 5);
    auto pseudoAttribute = [&](std::string_view name) -> std::optional<std::string_view> {
        size_t blanks = 0;
        while (blanks < inside.size() && isSpace(inside[blanks]))
            ++blanks;
        if (blanks == 0 || inside.substr(blanks, name.size()) != name)
            return std::nullopt;
        size_t i = blanks + name.size();
        while (i < inside.size() && isSpace(inside[i]))
            ++i;
        if (i >= inside.size() || inside[i] != '=')
            return std::nullopt;
        ++i;
        while (i < inside.size() && isSpace(inside[i]))
            ++i;
        if (i >= inside.size() || (inside[i] != '"' && inside[i] != '\''))
            return std::nullopt;
        size_t valueEnd = inside.find(inside[i], i + 1);
        if (valueEnd == std::string_view::npos)
            return std::nullopt;
        std::string_view value = inside.substr(i + 1, valueEnd - i - 1);
        inside.remove_prefix(valueEnd + 1);
        return value;
    };
    if (pseudoAttribute("version") != "1.0")
        return nullptr;
    if (inside.find("encoding") != std::string_view::npos) {
        auto encoding = pseudoAttribute("encoding");
        if (!encoding || encoding->size() != 5 || strncasecmp(encoding->data(), "UTF-8", 5) != 0)
            return nullptr;
    }
    if (inside.find("standalone") != std::string_view::npos) {
        auto standalone = pseudoAttribute("standalone");
        if (standalone != "yes" && standalone != "no")
            return nullptr;
    }
    for (char c : inside)
        if (!isSpace(c))
            return nullptr;
    return at + close + 2;
}

}  // namespace

bool SheetXmlTokenizer::feed(std::string_view bytes)
{
    if (gaveUp_)
        return false;
    buffer_.append(bytes);
    size_t consumed = 0;
    if (!prologRead_ && !readProlog(false, consumed))
        return !gaveUp_;
    // Every '<' of a plain document opens a tag, so all before the last one is whole tokens.
    char* begin = buffer_.data() + consumed;
    char* lastOpen = static_cast<char*>(memrchr(begin, '<', buffer_.size() - consumed));
    if (lastOpen && !tokenize(begin, lastOpen))
        return !(gaveUp_ = true);
    if (lastOpen)
        consumed = static_cast<size_t>(lastOpen - buffer_.data());
    buffer_.erase(0, consumed);
    if (buffer_.size() > longestToken)
        gaveUp_ = true;
    return !gaveUp_;
}

bool SheetXmlTokenizer::finish()
{
    if (gaveUp_)
        return false;
    size_t consumed = 0;
    if (!prologRead_ && !readProlog(true, consumed))
        return false;
    if (!tokenize(buffer_.data() + consumed, buffer_.data() + buffer_.size()))
        return !(gaveUp_ = true);
    buffer_.clear();
    gaveUp_ = !rootSeen_ || !openEnds_.empty();
    return !gaveUp_;
}

// A byte-order mark and the XML declaration, which may only open the document.
bool SheetXmlTokenizer::readProlog(bool last, size_t& consumed)
{
    std::string_view start(buffer_);
    static constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (start.size() < 64 && start.find("?>") == std::string_view::npos && !last)
        return false;  // wait for more
    if (start.substr(0, 3) == byteOrderMark)
        consumed = 3;
    if (start.substr(consumed, 5) == "<?xml" && start.size() > consumed + 5 && isSpace(start[consumed + 5])) {
        const char* end = declarationEnd(start.data() + consumed, start.data() + start.size());
        if (!end) {
            gaveUp_ = true;
            return false;
        }
        consumed = static_cast<size_t>(end - start.data());
    }
    prologRead_ = true;
    return true;
}

bool SheetXmlTokenizer::tokenize(char* at, char* end)
{
    while (at < end) {
        if (*at != '<') {
            char* next = static_cast<char*>(std::memchr(at, '<', static_cast<size_t>(end - at)));
            if (!next)
                next = end;
            if (!text(at, next))
                return false;
            at = next;
            continue;
        }
        at = at + 1 < end && at[1] == '/' ? endTag(at, end) : startTag(at, end);
        if (!at)
            return false;
    }
    return true;
}

char* SheetXmlTokenizer::startTag(char* at, char* end)
{
    if (openEnds_.empty() && rootSeen_)
        return nullptr;  // a second root is expat's to refuse
    char* nameStart = at + 1;
    char* after = nameEnd(nameStart, end);
    if (!after)
        return nullptr;  // also "<!" and "<?"
    attributeBounds_.clear();
    char* close = nullptr;
    bool empty = false;
    for (char* position = after;;) {
        char* next = skipSpace(position, end);
        if (next >= end)
            return nullptr;
        if (*next == '>' || (*next == '/' && next + 1 < end && next[1] == '>')) {
            empty = *next == '/';
            close = next + (empty ? 1 : 0);
            break;
        }
        if (next == position)
            return nullptr;  // attributes are set apart by blanks
        char* attributeNameEnd = nameEnd(next, end);
        if (!attributeNameEnd)
            return nullptr;
        char* equals = skipSpace(attributeNameEnd, end);
        if (equals >= end || *equals != '=')
            return nullptr;
        char* quote = skipSpace(equals + 1, end);
        if (quote >= end || (*quote != '"' && *quote != '\''))
            return nullptr;
        char* valueEnd = static_cast<char*>(std::memchr(quote + 1, *quote, static_cast<size_t>(end - quote - 1)));
        if (!valueEnd)
            return nullptr;
        std::string_view name(next, static_cast<size_t>(attributeNameEnd - next));
        for (size_t i = 0; i < attributeBounds_.size(); i += 4)
            if (name == std::string_view(attributeBounds_[i], static_cast<size_t>(attributeBounds_[i + 1] - attributeBounds_[i])))
                return nullptr;
        attributeBounds_.insert(attributeBounds_.end(), {next, attributeNameEnd, quote + 1, valueEnd});
        position = valueEnd + 1;
    }
    attributes_.clear();
    for (size_t i = 0; i < attributeBounds_.size(); i += 4) {
        char* valueEnd = decode(attributeBounds_[i + 2], attributeBounds_[i + 3], true);
        if (!valueEnd)
            return nullptr;
        *valueEnd = '\0';
        *attributeBounds_[i + 1] = '\0';
        attributes_.push_back(attributeBounds_[i]);
        attributes_.push_back(attributeBounds_[i + 2]);
    }
    attributes_.push_back(nullptr);
    std::string_view name(nameStart, static_cast<size_t>(after - nameStart));
    rootSeen_ = true;
    handler_.start(localName(name), XmlStream::Attributes(attributes_.data()));
    if (empty) {
        handler_.end(localName(name));
    } else {
        openNames_.append(name);
        openEnds_.push_back(openNames_.size());
    }
    return close + 1;
}

char* SheetXmlTokenizer::endTag(char* at, char* end)
{
    char* nameStart = at + 2;
    char* after = nameEnd(nameStart, end);
    if (!after || openEnds_.empty())
        return nullptr;
    char* close = skipSpace(after, end);
    if (close >= end || *close != '>')
        return nullptr;
    std::string_view name(nameStart, static_cast<size_t>(after - nameStart));
    size_t openStart = openEnds_.size() > 1 ? openEnds_[openEnds_.size() - 2] : 0;
    if (std::string_view(openNames_).substr(openStart) != name)
        return nullptr;
    openNames_.resize(openStart);
    openEnds_.pop_back();
    handler_.end(localName(name));
    return close + 1;
}

bool SheetXmlTokenizer::text(char* begin, char* end)
{
    if (openEnds_.empty()) {
        // Before and after the root only blanks may stand; expat tells nobody of them.
        for (char* c = begin; c < end; ++c)
            if (!isSpace(*c))
                return false;
        return true;
    }
    char* decodedEnd = decode(begin, end, false);
    if (!decodedEnd)
        return false;
    if (decodedEnd > begin)
        handler_.text(std::string_view(begin, static_cast<size_t>(decodedEnd - begin)));
    return true;
}

}  // namespace pensora::workbook
