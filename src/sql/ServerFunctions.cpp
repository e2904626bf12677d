/*
 * Registers on a SQLite handle the server collation and the T-SQL functions that rewritten
 * statements call: LIKE, LEN, GETDATE, ISNUMERIC, SERVERPROPERTY, CONVERT, the sb_ conversions
 * into typed columns, and catalogue helpers. Text compares by folding ASCII letters and ignoring
 * trailing blanks, the same rule appendCollationKey writes out as a byte key. Constants that stay
 * fixed through a statement, a LIKE pattern and a CONVERT type, are parsed once and kept as SQLite
 * auxiliary data beside the argument. registerOn must run on each handle before statements that
 * use the collation or these functions are prepared.
 */
#include "sql/ServerFunctions.h"

#include "sql/ColumnType.h"
#include "sql/HashedMembership.h"
#include "sql/SortKeyOrder.h"
#include "sql/Utf8.h"
#include "sql/Value.h"
#include "sql/ValueConversion.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace pensora::sql {

namespace {

// ---- text helpers -------------------------------------------------------------------------

unsigned char foldCase(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// Only blanks are trimmed; tabs and other white space count.
size_t lengthWithoutTrailingBlanks(const unsigned char* text, size_t bytes)
{
    while (bytes > 0 && text[bytes - 1] == ' ')
        --bytes;
    return bytes;
}

// NULL reads as an empty view. The view points into SQLite's own buffer and lasts only while the
// value is unchanged.
std::string_view valueText(sqlite3_value* value)
{
    const unsigned char* text = sqlite3_value_text(value);
    int bytes = sqlite3_value_bytes(value);
    return {reinterpret_cast<const char*>(text ? text : reinterpret_cast<const unsigned char*>("")),
            static_cast<size_t>(bytes)};
}

void resultError(sqlite3_context* context, const std::string& message)
{
    sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
}

// Copies with SQLITE_TRANSIENT, so a temporary string may be passed.
void resultText(sqlite3_context* context, const std::string& text)
{
    sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// ---- collation ----------------------------------------------------------------------------

int compareServerText(void*, int leftBytes, const void* leftData, int rightBytes, const void* rightData)
{
    // 'ab  ' against 'AB' trims both to two bytes, folds them equal and returns 0. 'ab' against
    // 'abc' returns -1 once the common part matches.
    auto left = static_cast<const unsigned char*>(leftData);
    auto right = static_cast<const unsigned char*>(rightData);
    size_t leftSize = lengthWithoutTrailingBlanks(left, static_cast<size_t>(leftBytes));
    size_t rightSize = lengthWithoutTrailingBlanks(right, static_cast<size_t>(rightBytes));
    size_t common = std::min(leftSize, rightSize);
    // Equal bytes are equal under any folding: skip them eight at a time (keys such as account
    // numbers share long beginnings), and within the eight that differ, up to the first byte
    // that does (the lowest bits of a little-endian word are its first byte). A sort of a
    // report's hundred thousand pension IDs compares millions of times.
    size_t i = 0;
    for (uint64_t a = 0, b = 0; i + 8 <= common; i += 8) {
        std::memcpy(&a, left + i, 8);
        std::memcpy(&b, right + i, 8);
        if (a != b) {
            if constexpr (std::endian::native == std::endian::little)
                i += static_cast<size_t>(std::countr_zero(a ^ b) / 8);
            break;
        }
    }
    for (; i < common; ++i) {
        unsigned char a = foldCase(left[i]);
        unsigned char b = foldCase(right[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    // Texts equal over the shorter one order by trimmed length, the shorter first.
    return leftSize == rightSize ? 0 : (leftSize < rightSize ? -1 : 1);
}

// ---- LIKE ---------------------------------------------------------------------------------

void decodeInto(std::string_view text, std::u32string& out)
{
    // Decodes UTF-8 by its lead byte: 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9. A sequence cut
    // short at the end keeps the bits read so far.
    out.clear();
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i)
            code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        out.push_back(code);
    }
}

std::u32string decode(std::string_view text)
{
    std::u32string out;
    decodeInto(text, out);
    return out;
}

// Any byte of 0x80 or above makes the text non-ASCII.
bool isAscii(const unsigned char* text, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        if (text[i] >= 0x80)
            return false;
    return true;
}

bool isAscii(std::string_view text)
{
    return isAscii(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

// Folds only ASCII A to Z, like foldCase, so LIKE and the collation agree on case.
char32_t fold(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Matches over code points, or over bytes when pattern and text are ASCII alone (the pension
// IDs and account numbers the checks match): then there is nothing to decode.
template <typename Char>
class LikeMatcher {
public:
    using Text = std::basic_string_view<Char>;

    LikeMatcher(Text pattern, Text text, char32_t escape) : pattern_(pattern), text_(text), escape_(escape) {}

    bool matches() const { return match(0, 0); }

private:
    static char32_t at(Text text, size_t i) { return static_cast<std::make_unsigned_t<Char>>(text[i]); }

    // Backtracks only at '%'. A run of them collapses, a trailing run matches the rest, and
    // otherwise every later start in the text is tried: '%1' against 'A1' tries t = 0 and then 1,
    // where it succeeds.
    bool match(size_t p, size_t t) const
    {
        while (p < pattern_.size()) {
            char32_t c = at(pattern_, p);
            if (c == '%') {
                while (p < pattern_.size() && pattern_[p] == '%')
                    ++p;
                if (p == pattern_.size())
                    return true;
                for (size_t start = t; start <= text_.size(); ++start)
                    if (match(p, start))
                        return true;
                return false;
            }
            // Every other pattern element needs one text character, so running out of text fails.
            if (t >= text_.size())
                return false;
            // The escape character makes the next pattern character literal, still compared
            // without case. An escape as the pattern's last character is an ordinary character.
            if (c == escape_ && p + 1 < pattern_.size()) {
                if (fold(at(pattern_, p + 1)) != fold(at(text_, t)))
                    return false;
                p += 2;
            } else if (c == '_') {
                ++p;
            } else if (c == '[') {
                // A ']' right after '[' or '[^' belongs to the set, so '[]]' matches ']'; the set
                // ends at the next ']'.
                size_t end = p + 1;
                if (end < pattern_.size() && pattern_[end] == '^')
                    ++end;
                if (end < pattern_.size() && pattern_[end] == ']')
                    ++end;
                while (end < pattern_.size() && pattern_[end] != ']')
                    ++end;
                if (end >= pattern_.size()) {  // no closing bracket: a plain '['
                    if (text_[t] != '[')
                        return false;
                    ++p;
                } else {
                    if (!inClass(p + 1, end, at(text_, t)))
                        return false;
                    p = end + 1;
                }
            } else {
                if (fold(c) != fold(at(text_, t)))
                    return false;
                ++p;
            }
            ++t;
        }
        // The pattern is used up; it is a match only if the text is too.
        return t == text_.size();
    }

    bool inClass(size_t begin, size_t end, char32_t character) const
    {
        bool negated = pattern_[begin] == '^';
        if (negated)
            ++begin;
        char32_t c = fold(character);
        bool found = false;
        for (size_t i = begin; i < end; ++i) {
            // A '-' between two characters is an inclusive range, compared folded, so '[A-C]'
            // matches 'b'. A '-' at either end of the set is a plain character.
            if (i + 2 < end && pattern_[i + 1] == '-') {
                if (c >= fold(at(pattern_, i)) && c <= fold(at(pattern_, i + 2)))
                    found = true;
                i += 2;
            } else if (fold(at(pattern_, i)) == c) {
                found = true;
            }
        }
        // With '^' the result flips: '[^0-9]' matches 'x' and not '7'.
        return found != negated;
    }

    Text pattern_;
    Text text_;
    char32_t escape_;
};

// A LIKE pattern as a statement's rows meet it: decoded once, and kept as bytes when ASCII.
struct LikePattern {
    // Used by the byte matcher when both the pattern and the text are ASCII.
    std::string bytes;
    // Used by the code-point matcher whenever either side is not ASCII.
    std::u32string decoded;
    bool ascii;
};

// SQLite calls like(pattern, text[, escape]) for "text LIKE pattern".
void likeFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // Any NULL argument, even the escape, gives NULL.
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return sqlite3_result_null(context);
    // Argument 0 is the pattern and argument 1 the text, the order SQLite passes them for LIKE.
    std::string_view text = valueText(argv[1]);
    // SQL Server ignores trailing blanks of the value matched, never those of the pattern.
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // Wider than any code point decodeInto yields, so without ESCAPE no character acts as an
    // escape.
    char32_t escape = 0xFFFFFFFF;
    if (argc == 3) {
        std::u32string escapeText = decode(valueText(argv[2]));
        // The escape must decode to exactly one code point; an empty or longer escape is an error.
        if (escapeText.size() != 1)
            return resultError(context, "The escape character for LIKE must be one character.");
        escape = escapeText[0];
    }
    // A statement matches one pattern against many rows: SQLite keeps it decoded beside the
    // pattern's argument for as long as the argument stays the same.
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(context, 0));
    if (pattern == nullptr) {
        std::string_view bytes = valueText(argv[0]);
        pattern = new LikePattern{std::string(bytes), decode(bytes), isAscii(bytes)};
        sqlite3_set_auxdata(context, 0, pattern, [](void* kept) { delete static_cast<LikePattern*>(kept); });
        // Read back because SQLite runs the destructor at once and keeps nothing when it cannot
        // store the data.
        pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(context, 0));
        if (pattern == nullptr)
            return sqlite3_result_error_nomem(context);
    }
    // ASCII on both sides is matched byte by byte, without decoding.
    if (pattern->ascii && isAscii(text))
        return sqlite3_result_int(context, LikeMatcher<char>(pattern->bytes, text, escape).matches() ? 1 : 0);
    // Reused across rows on the thread, so decoding does not allocate for each row.
    thread_local std::u32string decodedText;
    decodeInto(text, decodedText);
    sqlite3_result_int(context, LikeMatcher<char32_t>(pattern->decoded, decodedText, escape).matches() ? 1 : 0);
}

// ---- functions of T-SQL -----------------------------------------------------------------

void lenFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    std::string_view text = valueText(argv[0]);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // Counts UTF-8 characters after trimming trailing blanks: LEN('ab  ') is 2, LEN('') is 0.
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(utf8Length(text)));
}

void serverPropertyFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    // Compared case-insensitively; an unknown property gives NULL.
    std::string_view property = valueText(argv[0]);
    std::string lowered(property);
    for (auto& c : lowered)
        c = static_cast<char>(foldCase(static_cast<unsigned char>(c)));
    if (lowered == "productversion")
        return sqlite3_result_text(context, ServerFunctions::productVersion, -1, SQLITE_STATIC);
    if (lowered == "edition")
        return sqlite3_result_text(context, "Embedded Edition", -1, SQLITE_STATIC);
    if (lowered == "productlevel")
        return sqlite3_result_text(context, "RTM", -1, SQLITE_STATIC);
    sqlite3_result_null(context);
}

void getDateFunction(sqlite3_context* context, int, sqlite3_value**)
{
    // Local time to the second, in the form DateTime::iso gives. It is registered as
    // non-deterministic, so each call reads the clock.
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    DateTime moment{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                    local.tm_sec};
    resultText(context, moment.iso());
}

bool isNumericText(std::string_view text)
{
    // Numeric means trimmed text that strtod consumes whole: ' 12.5 ' and '1e5' are numeric. Any x
    // or n is refused, which turns away hexadecimal such as '0x1A' and the words strtod accepts
    // for infinity and NaN.
    text = trimmedView(text);
    if (text.empty())
        return false;
    std::string copy(text);
    char* end = nullptr;
    std::strtod(copy.c_str(), &end);
    return end == copy.c_str() + copy.size() && copy.find_first_of("xXnN") == std::string::npos;
}

void isNumericFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    int type = sqlite3_value_type(argv[0]);
    // Numbers are always numeric; NULL and blobs are not.
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return sqlite3_result_int(context, 1);
    sqlite3_result_int(context, type == SQLITE_TEXT && isNumericText(valueText(argv[0])) ? 1 : 0);
}

// ---- conversions into typed columns --------------------------------------------------------

ValueConversion::Input inputOf(sqlite3_value* value)
{
    // The kind stays at its default for NULL; blobs are read as text.
    ValueConversion::Input input;
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL: break;
    case SQLITE_INTEGER:
        input.kind = ValueConversion::Kind::Integer;
        input.integer = sqlite3_value_int64(value);
        break;
    case SQLITE_FLOAT:
        input.kind = ValueConversion::Kind::Real;
        input.real = sqlite3_value_double(value);
        break;
    default:
        input.kind = ValueConversion::Kind::Text;
        input.text = valueText(value);
    }
    return input;
}

void setResult(sqlite3_context* context, const ValueConversion::Result& result)
{
    // A failed conversion becomes a SQLite error carrying its message, so the statement stops.
    if (!result.ok())
        return resultError(context, result.error);
    switch (result.kind) {
    case ValueConversion::Kind::Null: return sqlite3_result_null(context);
    case ValueConversion::Kind::Integer: return sqlite3_result_int64(context, result.integer);
    case ValueConversion::Kind::Real: return sqlite3_result_double(context, result.real);
    case ValueConversion::Kind::Text: {
        // Copied with SQLITE_TRANSIENT, since the view may point into result.
        std::string_view text = result.textValue();
        sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    }
}

// sb_text(value, length, fixed): a text column of `length` characters (-1: max); fixed pads.
// Most values already fit their column as they are: those go back untouched, without a detour.
void textConversion(sqlite3_context* context, int, sqlite3_value** argv)
{
    // Returns the value untouched when it already fits. That is any text for max length, a varying
    // text whose byte count is at most length (characters never outnumber bytes), or a fixed one
    // of exactly length ASCII bytes.
    int length = sqlite3_value_int(argv[1]);
    bool fixed = sqlite3_value_int(argv[2]) != 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const unsigned char* text = sqlite3_value_text(argv[0]);
        int bytes = sqlite3_value_bytes(argv[0]);
        if (length < 0 || (!fixed && bytes <= length) || (bytes == length && isAscii(text, bytes)))
            return sqlite3_result_text(context, reinterpret_cast<const char*>(text), bytes, SQLITE_TRANSIENT);
        // Shorter ASCII text in a fixed column is padded with blanks: 'ab' into length 5 becomes
        // 'ab   '.
        if (fixed && bytes < length && isAscii(text, bytes)) {
            std::string padded(static_cast<size_t>(length), ' ');
            std::memcpy(padded.data(), text, static_cast<size_t>(bytes));
            return resultText(context, padded);
        }
    }
    // Everything else goes through ValueConversion::toText, which gives the result or the error:
    // non-text input, non-ASCII fixed text, and text longer in bytes than length.
    setResult(context, ValueConversion::toText(inputOf(argv[0]), length, fixed));
}

// A text of at most 18 digits, with a sign and blanks around it at most: an integer that cannot
// overflow on the way.
std::optional<sqlite3_int64> plainInteger(const unsigned char* text, int bytes)
{
    int begin = 0, end = bytes;
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    bool negative = begin < end && text[begin] == '-';
    if (begin < end && (text[begin] == '-' || text[begin] == '+'))
        ++begin;
    // At most 18 digits keep value * 10 below the 64-bit limit; an empty number, as in ' - ',
    // gives nothing.
    if (begin == end || end - begin > 18)
        return std::nullopt;
    sqlite3_int64 value = 0;
    for (int i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    // ' -42 ' gives -42; '4.0' and '1e3' give nothing and take the slower path.
    return negative ? -value : value;
}

// sb_int(value, bits, type name)
void integerConversion(sqlite3_context* context, int, sqlite3_value** argv)
{
    // The common cases, an integer or a text of plain digits that fits, without a detour.
    std::optional<sqlite3_int64> plain;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
        plain = sqlite3_value_int64(argv[0]);
    else if (sqlite3_value_type(argv[0]) == SQLITE_TEXT)
        plain = plainInteger(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]));
    if (plain) {
        sqlite3_int64 value = *plain;
        int bits = sqlite3_value_int(argv[1]);
        // bits names the target: 64, 32 and 16 are signed ranges, and 8 is 0 to 255. A value
        // outside its range, or any other bits, goes to ValueConversion::toInteger with the type
        // name for its result or error.
        bool fits = bits == 64 || (bits == 32 && value >= INT32_MIN && value <= INT32_MAX) ||
                    (bits == 16 && value >= -32768 && value <= 32767) || (bits == 8 && value >= 0 && value <= 255);
        if (fits)
            return sqlite3_result_int64(context, value);
    }
    setResult(context, ValueConversion::toInteger(inputOf(argv[0]), sqlite3_value_int(argv[1]), valueText(argv[2])));
}

// sb_decimal(value, precision, scale)
void decimalConversion(sqlite3_context* context, int, sqlite3_value** argv)
{
    setResult(context, ValueConversion::toDecimal(inputOf(argv[0]), sqlite3_value_int(argv[1]),
                                                  sqlite3_value_int(argv[2])));
}

void floatConversion(sqlite3_context* context, int, sqlite3_value** argv)
{
    setResult(context, ValueConversion::toFloat(inputOf(argv[0])));
}

void bitConversion(sqlite3_context* context, int, sqlite3_value** argv)
{
    setResult(context, ValueConversion::toBit(inputOf(argv[0])));
}

void dateTimeConversion(sqlite3_context* context, int, sqlite3_value** argv)
{
    setResult(context, ValueConversion::toDateTime(inputOf(argv[0])));
}

// Formats a moment for CONVERT to text. Styles 120 and 121 give the stored form, and any style not
// listed, 0 included, gives the month-name form.
std::string formatDate(const DateTime& d, int style)
{
    char buffer[64];
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    switch (style) {
    case 101: std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", d.month, d.day, d.year); break;
    case 103: std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", d.day, d.month, d.year); break;
    case 104: std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", d.day, d.month, d.year); break;
    case 105: std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", d.day, d.month, d.year); break;
    case 110: std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", d.month, d.day, d.year); break;
    case 111: std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", d.year, d.month, d.day); break;
    case 112: std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", d.year, d.month, d.day); break;
    case 23: std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day); break;
    case 108: std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", d.hour, d.minute, d.second); break;
    case 120:
    case 121: return d.iso();
    default: {
        // Twelve-hour clock: hour 0 shows as 12 AM, and hour 14 with minute 7 reads ' 2:07PM'.
        int hour = d.hour % 12 == 0 ? 12 : d.hour % 12;
        std::snprintf(buffer, sizeof buffer, "%s %2d %04d %2d:%02d%s", months[d.month - 1], d.day, d.year, hour,
                      d.minute, d.hour < 12 ? "AM" : "PM");
    }
    }
    return buffer;
}

// Checks the separators' positions only; the digits are left to DateTime::parse.
bool looksLikeStoredDateTime(std::string_view text)
{
    // The form the server stores datetime values in: "yyyy-mm-dd hh:mm:ss".
    return text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == ' ' && text[13] == ':';
}

// The type a CONVERT names, read once a statement: SQLite keeps it beside the constant argument
// (a report converts the date of each of its rows).
std::optional<ColumnType> convertType(sqlite3_context* context, sqlite3_value* declaration)
{
    // Slot 0 holds the parsed type of argument 0. An unknown type is not kept and is parsed again
    // on the next row.
    if (auto* kept = static_cast<const ColumnType*>(sqlite3_get_auxdata(context, 0)))
        return *kept;
    auto type = ColumnType::fromDeclaration(valueText(declaration));
    if (type)
        sqlite3_set_auxdata(context, 0, new ColumnType(*type), [](void* kept) { delete static_cast<ColumnType*>(kept); });
    return type;
}

void convertFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // A NULL value converts to NULL before the type is even checked.
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    auto type = convertType(context, argv[0]);
    if (!type)
        return resultError(context, "Type " + std::string(valueText(argv[0])) + " is not a defined system type.");
    // Without a style, 0 selects the default formats.
    int style = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
    ValueConversion::Input input = inputOf(argv[1]);
    if (type->kind() == ColumnType::Kind::Text) {
        std::string text = ValueConversion::asText(input);
        // Only text in the stored datetime form that also parses is reformatted by style; other
        // text passes through.
        if (looksLikeStoredDateTime(text))
            if (auto moment = DateTime::parse(text))
                text = formatDate(*moment, style);
        // CONVERT to a shorter text cuts silently.
        if (type->length() >= 0)
            text.resize(std::min(text.size(), utf8Offset(text, static_cast<size_t>(type->length()))));
        // The cut and the padding count characters, not bytes: 'abcdef' into length 3 gives 'abc',
        // and 'ab' into a fixed length of 4 gives 'ab  '.
        if (type->fixedWidth() && utf8Length(text) < static_cast<size_t>(type->length()))
            text.append(static_cast<size_t>(type->length()) - utf8Length(text), ' ');
        return resultText(context, text);
    }
    // Only datetime targets take the style; other types ignore it.
    if (type->kind() == ColumnType::Kind::DateTime)
        return setResult(context, ValueConversion::toDateTime(input, style));
    setResult(context, ValueConversion::into(*type, input));
}

std::optional<ColumnType> declaredType(sqlite3_value* declaration)
{
    // Folds ASCII case first, so a declaration is read however it was written.
    std::string text(valueText(declaration));
    for (auto& c : text)
        c = static_cast<char>(foldCase(static_cast<unsigned char>(c)));
    return ColumnType::fromDeclaration(text);
}

// sb_data_type(declared type): INFORMATION_SCHEMA.COLUMNS.DATA_TYPE
void dataTypeFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto type = declaredType(argv[0]);
    if (!type)
        return sqlite3_result_null(context);
    resultText(context, type->name());
}

// sb_max_length(declared type): INFORMATION_SCHEMA.COLUMNS.CHARACTER_MAXIMUM_LENGTH
void maxLengthFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto type = declaredType(argv[0]);
    // Non-text columns have no character length and give NULL.
    if (!type || type->kind() != ColumnType::Kind::Text)
        return sqlite3_result_null(context);
    sqlite3_result_int(context, type->length());
}

// sb_sortkey(value): a text as the collation orders it, in bytes (SortKeyOrder); anything else
// as it is.
void sortKeyFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    // Non-text values pass through, so numbers keep ordering as numbers.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT)
        return sqlite3_result_value(context, argv[0]);
    // Reused per thread; SQLITE_TRANSIENT copies the key out before the next call overwrites it.
    thread_local std::string key;
    key.clear();
    ServerFunctions::appendCollationKey(valueText(argv[0]), key);
    sqlite3_result_text(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

void registerFunction(sqlite3* handle, const char* name, int arguments,
                      void (*function)(sqlite3_context*, int, sqlite3_value**), bool deterministic = true)
{
    // SQLITE_INNOCUOUS lets schema objects such as the catalogue views call these functions.
    // SQLITE_DETERMINISTIC, left off only for getdate, tells SQLite that equal arguments give
    // equal results.
    int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(handle, name, arguments, flags, nullptr, function, nullptr, nullptr, nullptr);
}

}  // namespace

// Appends the trimmed, case-folded bytes, so comparing keys byte by byte orders texts as
// compareServerText does: 'Ab  ' gives 'ab'.
void ServerFunctions::appendCollationKey(std::string_view text, std::string& out)
{
    auto bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t length = lengthWithoutTrailingBlanks(bytes, text.size());
    for (size_t i = 0; i < length; ++i)
        out += static_cast<char>(foldCase(bytes[i]));
}

void ServerFunctions::registerOn(sqlite3* handle)
{
    // SQLite's Bloom filters hash the raw bytes of a join key, so a filter built from '0012 ' turns
    // away '0012' before the collation is ever asked: the shortcut is switched off for this handle.
    constexpr int bloomFilter = 0x00080000, bloomPulldown = 0x00100000;  // SQLITE_BloomFilter, SQLITE_BloomPulldown
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, handle, bloomFilter | bloomPulldown);
    // Registered under ServerFunctions::collation, the name the catalogue's CREATE statements put
    // after COLLATE.
    sqlite3_create_collation_v2(handle, collation, SQLITE_UTF8, nullptr, compareServerText, nullptr);
    // Registering like replaces SQLite's own LIKE, with and without ESCAPE, so every LIKE runs
    // likeFunction.
    registerFunction(handle, "like", 2, likeFunction);
    registerFunction(handle, "like", 3, likeFunction);
    registerFunction(handle, "len", 1, lenFunction);
    registerFunction(handle, "serverproperty", 1, serverPropertyFunction);
    // getdate is the only function registered as non-deterministic.
    registerFunction(handle, "getdate", 0, getDateFunction, false);
    registerFunction(handle, "isnumeric", 1, isNumericFunction);
    registerFunction(handle, "sb_convert", 2, convertFunction);
    registerFunction(handle, "sb_convert", 3, convertFunction);
    registerFunction(handle, "sb_data_type", 1, dataTypeFunction);
    registerFunction(handle, "sb_max_length", 1, maxLengthFunction);
    registerFunction(handle, "sb_text", 3, textConversion);
    registerFunction(handle, "sb_int", 3, integerConversion);
    // The sort-key function is registered under the name SortKeyOrder gives.
    registerFunction(handle, SortKeyOrder::function, 1, sortKeyFunction);
    registerFunction(handle, "sb_decimal", 3, decimalConversion);
    registerFunction(handle, "sb_float", 1, floatConversion);
    registerFunction(handle, "sb_bit", 1, bitConversion);
    registerFunction(handle, "sb_datetime", 1, dateTimeConversion);
    // HashedMembership adds its own functions to the same handle.
    HashedMembership::registerOn(handle);
}

}  // namespace pensora::sql
