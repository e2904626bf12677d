#pragma once

#include <string_view>

namespace pensora::workbook {

// What a cell's number format makes of the number it holds. Both readers decide by the same
// rule, so that one workbook saved in either format reads alike: a format shows a date when it
// names at least two of year, month and day, a time of day when it names at least two of hour,
// minute and second (quoted text, escaped characters and [bracketed] codes do not count;
// "m" counts for both).
enum class NumberFormat { Number, Date, DateTime, Time };

NumberFormat classifyFormatCode(std::string_view code);
// The formats built into Excel by their number (14 to 22 and 45 to 47 are dates and times).
NumberFormat classifyBuiltInFormat(unsigned id);

}  // namespace pensora::workbook
