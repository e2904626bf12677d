#include "workbook/XmlStream.h"

#include "workbook/WorkbookError.h"

#include <expat.h>

#include <climits>

namespace pensora::workbook {

namespace {

std::string_view localName(const char* name)
{
    std::string_view full(name);
    size_t colon = full.find(':');
    return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

}  // namespace

std::optional<std::string_view> XmlStream::Attributes::find(std::string_view name) const
{
    for (const char** pair = pairs_; pair && pair[0]; pair += 2)
        if (name == pair[0])
            return std::string_view(pair[1]);
    return std::nullopt;
}

XmlStream::XmlStream(std::string part, Handler& handler)
    : parser_(XML_ParserCreate(nullptr)), part_(std::move(part)), handler_(handler)
{
    if (!parser_)
        throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &XmlStream::onStart, &XmlStream::onEnd);
    XML_SetCharacterDataHandler(parser_, &XmlStream::onText);
}

XmlStream::~XmlStream() { XML_ParserFree(parser_); }

void XmlStream::feed(std::string_view bytes)
{
    // expat takes an int's worth of bytes at a time.
    while (bytes.size() > INT_MAX / 2) {
        parse(bytes.data(), INT_MAX / 2, false);
        bytes.remove_prefix(INT_MAX / 2);
    }
    parse(bytes.data(), bytes.size(), false);
}

void XmlStream::finish() { parse(nullptr, 0, true); }

void XmlStream::parse(const char* bytes, size_t size, bool last)
{
    if (XML_Parse(parser_, bytes, static_cast<int>(size), last) != XML_STATUS_ERROR)
        return;
    if (failure_)
        std::rethrow_exception(failure_);
    throw WorkbookError(WorkbookError::Kind::Damaged,
                        "the part " + part_ + " is not well-formed XML (" +
                            XML_ErrorString(XML_GetErrorCode(parser_)) + " on line " +
                            std::to_string(XML_GetCurrentLineNumber(parser_)) + ")");
}

template <typename Call>
void XmlStream::guarded(Call call)
{
    // A stopped parser may still report what it had already read.
    if (failure_)
        return;
    try {
        call();
    } catch (...) {
        failure_ = std::current_exception();
        XML_StopParser(parser_, XML_FALSE);
    }
}

void XmlStream::onStart(void* self, const char* name, const char** attributes)
{
    auto& stream = *static_cast<XmlStream*>(self);
    stream.guarded([&] { stream.handler_.start(localName(name), Attributes(attributes)); });
}

void XmlStream::onEnd(void* self, const char* name)
{
    auto& stream = *static_cast<XmlStream*>(self);
    stream.guarded([&] { stream.handler_.end(localName(name)); });
}

void XmlStream::onText(void* self, const char* text, int length)
{
    auto& stream = *static_cast<XmlStream*>(self);
    stream.guarded([&] { stream.handler_.text(std::string_view(text, static_cast<size_t>(length))); });
}

}  // namespace pensora::workbook
