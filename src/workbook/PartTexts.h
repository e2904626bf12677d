#pragma once

#include "workbook/ReadLimits.h"
#include "workbook/WorkbookError.h"

#include <string>
#include <string_view>

namespace pensora::workbook {

// The texts of an .xlsx package's streamed parts, as the shared strings and the sheet hold them.

// What an element of a streamed part is to its reader; anything else is passed over with all
// it holds.
enum class Role { Other, SheetData, Row, Cell, Value, String, Run, Text };

// Inside a shared string (<si>) or an inline string (<is>): the text is its own <t>, or the
// first <t> of each run (<r>); the phonetic guides (<rPh>) are not part of it.
Role stringPartRole(Role parent, std::string_view name, bool& runHasText);

// Texts in these parts escape characters XML cannot carry as "_xHHHH_".
std::string unescapeText(std::string_view text);

// A text longer than a cell can be is refused before it is held. whose() names its holder.
template <typename Whose>
void checkTextLength(size_t length, const ReadLimits& limits, Whose whose)
{
    if (length > limits.maxTextBytes)
        throw WorkbookError(WorkbookError::Kind::Damaged, whose() + " holds a text longer than a cell can (over " +
                                                              std::to_string(limits.maxTextBytes >> 20) + " MB)");
}

// A text grows piece by piece as its part unpacks.
template <typename Whose>
void appendText(std::string& text, std::string_view piece, const ReadLimits& limits, Whose whose)
{
    checkTextLength(text.size() + piece.size(), limits, whose);
    text += piece;
}

}  // namespace pensora::workbook
