#include "workbook/SheetXmlTokenizer.h"

#include "workbook/XmlText.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <strings.h>

namespace pensora::workbook {

namespace {

// A token longer than this is no plain sheet's; expat reads it in pieces instead.
constexpr size_t longestToken = 1 << 20;

using xml::isSpace;
using xml::localName;
using xml::nameEnd;
using xml::skipSpace;

// A row cut by the end of the bytes at hand waits for the next ones while it is shorter than this.
constexpr std::ptrdiff_t longestWaitingElement = longestToken / 4;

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
    if (lastOpen) {
        char* stopped = tokenize(begin, lastOpen, false);
        if (!stopped)
            return !(gaveUp_ = true);
        consumed = static_cast<size_t>(stopped - buffer_.data());
    }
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
    if (!tokenize(buffer_.data() + consumed, buffer_.data() + buffer_.size(), true))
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

char* SheetXmlTokenizer::tokenize(char* at, char* end, bool last)
{
    while (at < end) {
        if (*at != '<') {
            char* next = static_cast<char*>(std::memchr(at, '<', static_cast<size_t>(end - at)));
            if (!next)
                next = end;
            if (!text(at, next))
                return nullptr;
            at = next;
            continue;
        }
        if (at + 1 < end && at[1] == '/') {
            at = endTag(at, end);
        } else {
            auto [next, cut] = shortcut_ ? shortcut_->read(at, end) : Shortcut::Outcome{at, false};
            if (cut && !last && end - next < longestWaitingElement)
                return next;  // the rest of the element comes with the next bytes
            at = (next != at && !cut) || next == end ? next : startTag(next, end);
        }
        if (!at)
            return nullptr;
    }
    return at;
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
        char* valueEnd = xml::decode(attributeBounds_[i + 2], attributeBounds_[i + 3], attributeBounds_[i + 2], true);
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
    char* decodedEnd = xml::decode(begin, end, begin, false);
    if (!decodedEnd)
        return false;
    if (decodedEnd > begin)
        handler_.text(std::string_view(begin, static_cast<size_t>(decodedEnd - begin)));
    return true;
}

}  // namespace pensora::workbook
