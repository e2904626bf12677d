/*
 * Looks up headings and cells of a sheet that has been read, and names columns the way the
 * spreadsheet does; case is folded only for the ASCII letters A to Z.
 */
#include "workbook/Sheet.h"

namespace pensora::workbook {

const Cell& Row::operator[](size_t column) const
{
    // Any column past the row's last value reads as this one shared empty cell, so callers can
    // index any column without checking the row's size.
    static const Cell empty;
    return column < cells_.size() ? cells_[column] : empty;
}

std::optional<size_t> Sheet::column(std::string_view heading) const
{
    for (size_t i = 0; i < headings.size(); ++i)
        if (headings[i] == heading)
            return i;
    return std::nullopt;
}

std::optional<size_t> Sheet::columnIgnoringCase(std::string_view heading) const
{
    for (size_t i = 0; i < headings.size(); ++i)
        if (equalIgnoringCase(headings[i], heading))
            return i;
    return std::nullopt;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Bytes outside 'A' to 'Z', including those of multibyte UTF-8, must match exactly.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && equalIgnoringCase(text.substr(text.size() - end.size()), end);
}

std::string columnLetters(size_t column)
{
    std::string letters;
    // n counts columns from 1 in base 26 with no zero digit: for column 27, n = 28 gives 'B', then
    // n = 1 gives 'A', which is "AB".
    for (size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

}  // namespace pensora::workbook
