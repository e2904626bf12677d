/*
 * Converts one input (null, integer, real or text) to a column's type the way SQL Server does,
 * giving a Result that holds either a value of some kind or an error message in SQL Server's
 * words. into() dispatches on the column kind to one converter per type, and each converter builds
 * its Result with the small helpers below. A text Result either views the input's own text
 * (textResult) or owns a new string (ownedTextResult sets ownsText), so a viewing Result is usable
 * only while the input text lives. Null input gives a default-constructed Result.
 */
#include "sql/ValueConversion.h"

#include "sql/DateText.h"
#include "sql/Utf8.h"
#include "sql/Value.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace pensora::sql {

namespace {

using Result = ValueConversion::Result;
using Kind = ValueConversion::Kind;

// Only the error is set; every other field keeps its default.
Result failure(std::string message)
{
    Result result;
    result.error = std::move(message);
    return result;
}

Result integerResult(long long value)
{
    Result result;
    result.kind = Kind::Integer;
    result.integer = value;
    return result;
}

Result realResult(double value)
{
    Result result;
    result.kind = Kind::Real;
    result.real = value;
    return result;
}

// Stores a view, not a copy: the text must outlive the Result.
Result textResult(std::string_view text)
{
    Result result;
    result.kind = Kind::Text;
    result.text = text;
    return result;
}

Result ownedTextResult(std::string text)
{
    Result result;
    result.kind = Kind::Text;
    result.owned = std::move(text);
    result.ownsText = true;
    return result;
}

// A width of 8 is unsigned (0 to 255), while 16 and 32 are signed; any other width, such as 64,
// accepts every value.
bool fitsIntegerType(long long value, int bits)
{
    switch (bits) {
    case 8: return value >= 0 && value <= 255;
    case 16: return value >= -32768 && value <= 32767;
    case 32: return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
    default: return true;
    }
}

bool isNumericText(std::string_view text)
{
    // Texts over 300 bytes are refused before copying; the copy supplies the terminating null
    // strtod needs.
    if (text.empty() || text.size() > 300)
        return false;
    std::string copy(text);
    char* end = nullptr;
    std::strtod(copy.c_str(), &end);
    // The whole text must be read, and any x, n or i letter refuses texts strtod would still take,
    // such as "0x1A", "nan" or "inf"; exponents like "1e5" still pass.
    return end == copy.c_str() + copy.size() && copy.find_first_of("xXnNiI") == std::string::npos;
}

// The number in a value: '' is 0; text that is no number is empty.
std::optional<double> numberOf(const ValueConversion::Input& input)
{
    if (input.kind == Kind::Integer)
        return static_cast<double>(input.integer);
    if (input.kind == Kind::Real)
        return input.real;
    std::string_view text = trimmedView(input.text);
    if (text.empty())
        return 0.0;
    if (!isNumericText(text))
        return std::nullopt;
    return std::strtod(std::string(text).c_str(), nullptr);
}

// SQL Server counts numbers converted to datetime as days from 1900-01-01.
DateTime dateFromDayNumber(double days)
{
    // Whole days are floored and the fraction is rounded to seconds: 1.5 gives day 1 plus 43200
    // seconds, i.e. 1900-01-02 12:00:00.
    long long whole = static_cast<long long>(std::floor(days));
    long long seconds = static_cast<long long>(std::llround((days - static_cast<double>(whole)) * 86400.0));
    // Civil-from-days (proleptic Gregorian) counted from 1970-01-01; 1900-01-01 is 25567 days before.
    long long z = whole - 25567 + 719468;
    // Splits the day count into 400-year eras of 146097 days, rounding down for negative counts;
    // years start in March so the leap day ends a year, and January and February move into the
    // next year at the end. Day 0 gives 1900-01-01.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return DateTime{year, month, day, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                    static_cast<int>(seconds % 60)};
}

bool isDigits(std::string_view text, size_t from, size_t count)
{
    // Fails if the range runs past the text; a count of zero passes.
    for (size_t i = from; i < from + count; ++i)
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// "yyyy-mm-dd hh:mm:ss", the stored form, recognised without a full parse.
bool isStoredForm(std::string_view text)
{
    // Checks every range by comparing two-digit text; days stop at 28 so that any month accepts
    // them without a calendar, and later days such as "2024-02-29 00:00:00" take the full parse
    // instead.
    return text.size() == 19 && isDigits(text, 0, 4) && text[4] == '-' && isDigits(text, 5, 2) &&
           text[7] == '-' && isDigits(text, 8, 2) && text[10] == ' ' && isDigits(text, 11, 2) && text[13] == ':' &&
           isDigits(text, 14, 2) && text[16] == ':' && isDigits(text, 17, 2) && text.substr(5, 2) >= "01" &&
           text.substr(5, 2) <= "12" && text.substr(8, 2) >= "01" && text.substr(8, 2) <= "28" &&
           text.substr(11, 2) <= "23" && text.substr(14, 2) <= "59" && text.substr(17, 2) <= "59" &&
           text.substr(0, 4) >= "1753";
}

}  // namespace

std::string ValueConversion::asText(const Input& input)
{
    switch (input.kind) {
    case Kind::Integer: return std::to_string(input.integer);
    case Kind::Real: return shortestDecimal(input.real);
    case Kind::Text: return std::string(input.text);
    case Kind::Null: break;
    }
    return {};
}

Result ValueConversion::toText(const Input& input, int length, bool fixed)
{
    if (input.kind == Kind::Null)
        return {};
    std::string converted;
    std::string_view text = input.text;
    if (input.kind != Kind::Text) {
        converted = asText(input);
        text = converted;
    }
    auto keep = [&](std::string_view kept) {
        // converted is empty only for text input (a number always prints as at least one digit),
        // so input text is viewed while converted text is copied before it goes out of scope.
        return converted.empty() ? textResult(kept) : ownedTextResult(std::string(kept));
    };
    // A negative length means no limit; for a variable width a byte count within the length is
    // enough, because characters never outnumber bytes.
    if (length < 0 || (!fixed && text.size() <= static_cast<size_t>(length)))
        return keep(text);
    size_t characters = utf8Length(text);
    size_t width = static_cast<size_t>(length);
    if (characters > width) {
        // Blanks beyond the width are cut silently; anything else is refused.
        size_t cut = utf8Offset(text, width);
        // Example with a width of 3: "ab  " is cut to "ab " because only a blank falls beyond the
        // cut, while "abcd" is refused.
        if (text.find_first_not_of(' ', cut) != std::string_view::npos)
            return failure("String or binary data would be truncated.");
        return keep(text.substr(0, cut));
    }
    if (!fixed || characters == width)
        return keep(text);
    // Fixed widths pad to the width in characters: a width of 5 turns "ab" into "ab   ".
    std::string padded(text);
    padded.append(width - characters, ' ');
    return ownedTextResult(std::move(padded));
}

Result ValueConversion::toInteger(const Input& input, int bits, std::string_view typeName)
{
    long long value = 0;
    switch (input.kind) {
    case Kind::Null: return {};
    case Kind::Integer: value = input.integer; break;
    case Kind::Real: {
        // Truncates toward zero (2.9 gives 2, -2.9 gives -2), and values beyond ±9.2e18 fail
        // before the cast.
        double truncated = std::trunc(input.real);
        if (truncated < -9.2e18 || truncated > 9.2e18)
            return failure("Arithmetic overflow error converting expression to data type " + std::string(typeName) +
                           ".");
        value = static_cast<long long>(truncated);
        break;
    }
    case Kind::Text: {
        std::string_view text = trimmedView(input.text);
        if (text.empty())
            return integerResult(0);
        // One sign, then digits only: "1.5" and "1e3" fail with the conversion message, not the
        // overflow one.
        size_t start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
        if (start == text.size() || !isDigits(text, start, text.size() - start))
            return failure("Conversion failed when converting the varchar value '" + std::string(input.text) +
                           "' to data type " + std::string(typeName) + ".");
        // errno is cleared so that ERANGE can only come from this strtoll.
        errno = 0;
        value = std::strtoll(std::string(text).c_str(), nullptr, 10);
        // Text that is out of range gets SQL Server's "overflowed" message; other inputs fall to
        // the arithmetic overflow check below.
        if (errno == ERANGE || !fitsIntegerType(value, bits))
            return failure("The conversion of the varchar value '" + std::string(input.text) + "' overflowed an " +
                           std::string(typeName) + " column.");
        break;
    }
    }
    if (!fitsIntegerType(value, bits))
        return failure("Arithmetic overflow error converting expression to data type " + std::string(typeName) + ".");
    return integerResult(value);
}

Result ValueConversion::toDecimal(const Input& input, int precision, int scale)
{
    if (input.kind == Kind::Null)
        return {};
    // Names the source type in the error messages.
    const char* from = input.kind == Kind::Text ? "varchar" : "numeric";
    auto number = numberOf(input);
    if (!number)
        return failure(std::string("Error converting data type ") + from + " to numeric.");
    // Rounds to the scale, then checks the integer digits: with a precision of 5 and a scale of 2,
    // 123.456 becomes 123.46, while 1234.5 fails because it is at least 10^3.
    double factor = std::pow(10.0, scale);
    double rounded = std::round(*number * factor) / factor;
    if (std::fabs(rounded) >= std::pow(10.0, precision - scale))
        return failure(std::string("Arithmetic overflow error converting ") + from + " to data type numeric.");
    // Scale 0 results are integers, not reals.
    if (scale == 0)
        return integerResult(static_cast<long long>(rounded));
    return realResult(rounded);
}

Result ValueConversion::toFloat(const Input& input)
{
    if (input.kind == Kind::Null)
        return {};
    auto number = numberOf(input);
    if (!number)
        return failure("Error converting data type varchar to float.");
    return realResult(*number);
}

Result ValueConversion::toBit(const Input& input)
{
    if (input.kind == Kind::Null)
        return {};
    // "true" and "false" match in any ASCII case; other text must be a number, where blank text
    // counts as 0 and any non-zero number gives 1.
    if (input.kind == Kind::Text) {
        std::string text(trimmedView(input.text));
        for (auto& c : text)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (text == "true")
            return integerResult(1);
        if (text == "false")
            return integerResult(0);
    }
    auto number = numberOf(input);
    if (!number)
        return failure("Conversion failed when converting the varchar value '" + std::string(input.text) +
                       "' to data type bit.");
    return integerResult(*number != 0.0 ? 1 : 0);
}

Result ValueConversion::toDateTime(const Input& input, int style)
{
    if (input.kind == Kind::Null)
        return {};
    // Numbers count days from 1900-01-01: 2 gives "1900-01-03 00:00:00".
    if (input.kind != Kind::Text)
        return ownedTextResult(dateFromDayNumber(input.kind == Kind::Integer ? static_cast<double>(input.integer)
                                                                             : input.real)
                                   .iso());
    std::string_view text = trimmedView(input.text);
    // Text already in stored form comes back as a view of the input, unchanged.
    if (isStoredForm(text))
        return textResult(text);
    if (text.empty())
        return ownedTextResult(DateTime{1900, 1, 1}.iso());
    // For day-first styles, when the text has a separator at index 2 its first two fields are
    // swapped so that parse reads the month first: style 103 turns "13/02/2024" into "02/13/2024",
    // i.e. February 13th. Single-digit fields such as "1/2/2024" skip this swap.
    bool dayFirst = style == 103 || style == 105 || style == 104 || style == 3 || style == 4 || style == 5;
    if (dayFirst && text.size() >= 10 && (text[2] == '/' || text[2] == '-' || text[2] == '.')) {
        std::string swapped(text);
        swapped.replace(0, 5, std::string(text.substr(3, 2)) + text[2] + std::string(text.substr(0, 2)));
        std::optional<DateTime> moment = DateTime::parse(swapped);
        if (!moment || !moment->valid())
            return failure("Conversion failed when converting date and/or time from character string.");
        return ownedTextResult(moment->iso());
    }
    DateTime read;
    // Every other text goes to DateText::read, whose three outcomes map to the stored form or to
    // SQL Server's two messages.
    switch (DateText::read(text, read)) {
    case DateText::Outcome::Read: return ownedTextResult(read.iso());
    case DateText::Outcome::OutOfRange:
        return failure("The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.");
    case DateText::Outcome::Malformed: break;
    }
    return failure("Conversion failed when converting date and/or time from character string.");
}

Result ValueConversion::into(const ColumnType& type, const Input& input)
{
    // An integer column's length is passed as its bit width and a decimal's length as its
    // precision; datetime uses toDateTime's default style.
    switch (type.kind()) {
    case ColumnType::Kind::Text: return toText(input, type.length(), type.fixedWidth());
    case ColumnType::Kind::Integer: return toInteger(input, type.length(), type.name());
    case ColumnType::Kind::Decimal: return toDecimal(input, type.length(), type.scale());
    case ColumnType::Kind::Float: return toFloat(input);
    case ColumnType::Kind::Bit: return toBit(input);
    case ColumnType::Kind::DateTime: return toDateTime(input);
    }
    return {};
}

}  // namespace pensora::sql
