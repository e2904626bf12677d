#include "sql/DateText.h"

#include <array>
#include <optional>
#include <strings.h>
#include <vector>

namespace pensora::sql {

namespace {

using Outcome = DateText::Outcome;

constexpr std::array<std::string_view, 12> monthNames = {"january", "february", "march",     "april",
                                                          "may",     "june",     "july",      "august",
                                                          "september", "october", "november", "december"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!isDigit(c))
            return false;
    return true;
}

int number(std::string_view digits)
{
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// A month written as its name or its first three letters.
std::optional<int> monthNamed(std::string_view word)
{
    for (size_t i = 0; i < monthNames.size(); ++i) {
        std::string_view name = monthNames[i];
        bool full = word.size() == name.size();
        if ((full || word.size() == 3) && strncasecmp(word.data(), name.data(), word.size()) == 0)
            return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

std::vector<std::string_view> split(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && separators.find(text[i]) == std::string_view::npos)
            continue;
        parts.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return parts;
}

int fullYear(std::string_view digits)
{
    int year = number(digits);
    if (digits.size() == 2)
        return year + (year <= 49 ? 2000 : 1900);
    return year;
}

bool isYear(std::string_view digits) { return digits.size() == 2 || digits.size() == 4; }

// "hh:mm[:ss[.fff]]" with AM or PM written after it or joined to it.
Outcome readTime(std::string_view text, std::string_view meridiem, DateTime& out)
{
    if (meridiem.empty() && text.size() > 2) {
        std::string_view tail = text.substr(text.size() - 2);
        if (strncasecmp(tail.data(), "am", 2) == 0 || strncasecmp(tail.data(), "pm", 2) == 0) {
            meridiem = tail;
            text.remove_suffix(2);
        }
    }
    if (size_t dot = text.find('.'); dot != std::string_view::npos) {
        if (!allDigits(text.substr(dot + 1)))
            return Outcome::Malformed;
        text = text.substr(0, dot);  // datetime keeps whole seconds here
    }
    auto parts = split(text, ":");
    if (parts.size() < 2 || parts.size() > 4)
        return Outcome::Malformed;
    for (auto part : parts)
        if (!allDigits(part) || part.size() > 3)
            return Outcome::Malformed;
    out.hour = number(parts[0]);
    out.minute = number(parts[1]);
    out.second = parts.size() >= 3 ? number(parts[2]) : 0;
    if (!meridiem.empty()) {
        if (out.hour > 12)
            return Outcome::OutOfRange;
        bool afternoon = strncasecmp(meridiem.data(), "pm", 2) == 0;
        out.hour = out.hour % 12 + (afternoon ? 12 : 0);
    }
    return Outcome::Read;
}

// The date words: numeric with separators, unseparated digits, or with a month's name.
Outcome readDate(const std::vector<std::string_view>& words, DateTime& out)
{
    if (words.size() == 1 && allDigits(words[0]) && (words[0].size() == 8 || words[0].size() == 6)) {
        std::string_view w = words[0];
        size_t yearDigits = w.size() - 4;
        out.year = fullYear(w.substr(0, yearDigits));
        out.month = number(w.substr(yearDigits, 2));
        out.day = number(w.substr(yearDigits + 2, 2));
        return Outcome::Read;
    }
    if (words.size() == 1) {
        auto parts = split(words[0], "/-.");
        if (parts.size() != 3)
            return Outcome::Malformed;
        for (auto part : parts)
            if (!allDigits(part) || part.size() > 4)
                return Outcome::Malformed;
        if (parts[0].size() == 4) {  // the year first: year, month, day
            out.year = number(parts[0]);
            out.month = number(parts[1]);
            out.day = number(parts[2]);
        } else {  // month, day, year
            if (!isYear(parts[2]) || parts[0].size() > 2 || parts[1].size() > 2)
                return Outcome::Malformed;
            out.month = number(parts[0]);
            out.day = number(parts[1]);
            out.year = fullYear(parts[2]);
        }
        return Outcome::Read;
    }
    // A month's name with a day and a year in either order around it.
    std::optional<int> month;
    std::vector<std::string_view> numbers;
    for (auto word : words) {
        if (auto named = monthNamed(word); named && !month)
            month = named;
        else if (allDigits(word) && word.size() <= 4)
            numbers.push_back(word);
        else
            return Outcome::Malformed;
    }
    if (!month || numbers.size() != 2)
        return Outcome::Malformed;
    bool yearFirst = numbers[0].size() == 4;
    std::string_view day = yearFirst ? numbers[1] : numbers[0], year = yearFirst ? numbers[0] : numbers[1];
    if (day.size() > 2 || !isYear(year))
        return Outcome::Malformed;
    out.month = *month;
    out.day = number(day);
    out.year = fullYear(year);
    return Outcome::Read;
}

}  // namespace

Outcome DateText::read(std::string_view text, DateTime& out)
{
    std::string clean(text);
    // ISO 8601 joins date and time with a 'T'.
    if (clean.size() > 11 && (clean[10] == 'T' || clean[10] == 't') && isDigit(clean[9]) && isDigit(clean[11]))
        clean[10] = ' ';
    std::vector<std::string_view> dateWords;
    std::string_view timeWord, meridiem;
    for (auto word : split(clean, " ,\t")) {
        if (word.empty())
            continue;
        if (word.find(':') != std::string_view::npos && timeWord.empty())
            timeWord = word;
        else if (!timeWord.empty() && meridiem.empty() &&
                 (strncasecmp(word.data(), "am", 2) == 0 || strncasecmp(word.data(), "pm", 2) == 0) && word.size() == 2)
            meridiem = word;
        else if (timeWord.empty())
            dateWords.push_back(word);
        else
            return Outcome::Malformed;
    }
    DateTime moment;
    if (dateWords.empty() && timeWord.empty())
        return Outcome::Malformed;
    if (!dateWords.empty())
        if (Outcome read = readDate(dateWords, moment); read != Outcome::Read)
            return read;
    if (!timeWord.empty())
        if (Outcome read = readTime(timeWord, meridiem, moment); read != Outcome::Read)
            return read;
    if (!moment.valid())
        return Outcome::OutOfRange;
    out = moment;
    return Outcome::Read;
}

}  // namespace pensora::sql
