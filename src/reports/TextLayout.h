#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pensora::sql {
struct DateTime;
class Value;
}

namespace pensora::reports {

// The column arithmetic of every text report. Widths count characters, not bytes: report text is
// UTF-8 and a holder name in Devanagari must line up like one in Latin letters.
class TextLayout {
public:
    // The number of characters of a UTF-8 text.
    static std::size_t length(std::string_view text);
    // The first `width` characters of the text, never splitting a character.
    static std::string cut(std::string_view text, std::size_t width);
    // Blanks added after the text up to the width. A longer text is written whole, without
    // padding: a column that the report does not cut must never lose data or stop the report.
    static std::string left(std::string_view text, std::size_t width);
    // Blanks put in front of the text up to the width; a longer text is written whole.
    static std::string right(std::string_view text, std::size_t width);
    // A separator line of `length` hyphens.
    static std::string separator(std::size_t length);
    // "dd/mm/yyyy"; the time of day is never shown in a report.
    static std::string date(const sql::DateTime& date);
    // A value's date as "dd/mm/yyyy", or "" when it holds no date.
    static std::string date(const sql::Value& value);
};

}  // namespace pensora::reports
