#include "reports/TextLayout.h"

#include "sql/Utf8.h"
#include "sql/Value.h"

#include <cstdio>

namespace pensora::reports {

std::size_t TextLayout::length(std::string_view text) { return sql::utf8Length(text); }

std::string TextLayout::cut(std::string_view text, std::size_t width)
{
    return std::string(text.substr(0, sql::utf8Offset(text, width)));
}

std::string TextLayout::left(std::string_view text, std::size_t width)
{
    std::string out(text);
    std::size_t used = length(text);
    if (used < width)
        out.append(width - used, ' ');
    return out;
}

std::string TextLayout::right(std::string_view text, std::size_t width)
{
    std::size_t used = length(text);
    std::string out(used < width ? width - used : 0, ' ');
    out.append(text);
    return out;
}

std::string TextLayout::separator(std::size_t length) { return std::string(length, '-'); }

std::string TextLayout::date(const sql::DateTime& date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.day % 100, date.month % 100, date.year % 10000);
    return text;
}

std::string TextLayout::date(const sql::Value& value)
{
    auto dateTime = value.toDateTime();
    return dateTime ? date(*dateTime) : std::string();
}

}  // namespace pensora::reports
