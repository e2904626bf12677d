/*
 * Decides which elements of a shared or inline string carry its text, and turns the "_xHHHH_"
 * escapes in those texts back into characters.
 */
#include "workbook/PartTexts.h"

#include "sql/Utf8.h"

#include <charconv>

namespace pensora::workbook {

Role stringPartRole(Role parent, std::string_view name, bool& runHasText)
{
    if (parent == Role::String && name == "t")
        return Role::Text;
    // runHasText is cleared at each <r>, and the run's first <t> sets it, so any later <t> in the
    // same run reads as Other and adds nothing.
    if (parent == Role::String && name == "r") {
        runHasText = false;
        return Role::Run;
    }
    if (parent == Role::Run && name == "t" && !runHasText) {
        runHasText = true;
        return Role::Text;
    }
    return Role::Other;
}

std::string unescapeText(std::string_view text)
{
    // A text without "_x" holds no escape and is copied as it stands.
    if (text.find("_x") == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape takes seven bytes: for "A_x000D_B" at i = 1, the digits "000D" give 13, which
        // is appended as UTF-8, and i moves to the closing '_'.
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            unsigned code = 0;
            auto result = std::from_chars(text.data() + i + 2, text.data() + i + 6, code, 16);
            // All four characters must be hex digits: in "_x00G1_" the parse stops at 'G', so the
            // bytes are kept literally.
            if (result.ec == std::errc() && result.ptr == text.data() + i + 6) {
                sql::appendUtf8(out, code);
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace pensora::workbook
