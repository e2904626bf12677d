#include "workbook/NumberFormat.h"

namespace pensora::workbook {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

NumberFormat fromParts(bool year, bool month, bool day, bool hour, bool minute, bool second)
{
    bool date = int(year) + int(month) + int(day) >= 2;
    bool time = int(hour) + int(minute) + int(second) >= 2;
    if (date && time)
        return NumberFormat::DateTime;
    if (date)
        return NumberFormat::Date;
    if (time)
        return NumberFormat::Time;
    return NumberFormat::Number;
}

}  // namespace

NumberFormat classifyFormatCode(std::string_view code)
{
    bool year = false, month = false, day = false, hour = false, minute = false, second = false;
    for (size_t i = 0; i < code.size(); ++i) {
        char c = lower(code[i]);
        if (c == '"') {
            size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos)
                break;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;  // the next character is shown (or padded) as it stands
        } else if (c == '[') {
            size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos)
                break;
            // Elapsed-time codes [h], [mm], [ss] are times; colours and locales are not.
            char first = close > i + 1 ? lower(code[i + 1]) : ' ';
            hour = hour || first == 'h';
            minute = minute || first == 'm';
            second = second || first == 's';
            i = close;
        } else {
            year = year || c == 'y';
            month = month || c == 'm';
            day = day || c == 'd';
            hour = hour || c == 'h';
            second = second || c == 's';
        }
    }
    // An "m" is a month or a minute; it counts for both, as two parts are needed either way.
    return fromParts(year, month, day, hour, month || minute, second);
}

NumberFormat classifyBuiltInFormat(unsigned id)
{
    if (id >= 14 && id <= 17)
        return NumberFormat::Date;
    if (id == 22)
        return NumberFormat::DateTime;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return NumberFormat::Time;
    return NumberFormat::Number;
}

}  // namespace pensora::workbook
