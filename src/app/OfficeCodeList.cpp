#include "app/OfficeCodeList.h"

#include "sql/RowInserter.h"
#include "sql/SqlError.h"
#include "sql/SqlText.h"
#include "sql/Utf8.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace pensora::app::OfficeCodeList {

namespace {

bool isValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        char32_t code = length == 1 ? byte : byte & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Windows-1252, the code page such lists were saved in on the post-office workstations. The five
// bytes it leaves undefined map to the control characters of the same number, as Windows does.
std::string fromWindows1252(std::string_view text)
{
    static constexpr char32_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        sql::appendUtf8(out, byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : char32_t{byte});
    }
    return out;
}

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return fields;
        start = comma + 1;
    }
}

}  // namespace

std::vector<std::string> readLines(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Error("The office-code list " + file.string() + " cannot be read: " + std::strerror(errno) + ".");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    if (in.bad())
        throw Error("The office-code list " + file.string() + " cannot be read.");
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    if (!isValidUtf8(text))
        text = fromWindows1252(text);
    return splitLines(text);
}

size_t load(sql::Connection& server, const std::filesystem::path& file, Operator* progress)
{
    auto lines = readLines(file);
    const std::string notLoaded = "; it and the lines after it were not loaded. ";
    auto where = [&](size_t line) { return "Line " + std::to_string(line) + " of " + file.filename().string(); };
    // Rows travel to the server many to a statement; the lines before a faulty one are sent
    // before the fault is told, as when they went one by one.
    sql::RowInserter insert(server, "insert into post.dbo.kivo_data values(?,?,?,?,?,0)");
    std::vector<size_t> sentLines;
    size_t stored = 0;
    try {
        for (size_t counter = 0; counter < lines.size(); ++counter) {
            const std::string& line = lines[counter];
            if (counter < HeadingLines || line.empty())
                continue;
            auto fields = splitFields(line);
            std::string fault;
            if (fields.size() < 5)
                fault = " holds " + std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                        " where five are needed";
            // A NUL would end the text early wherever it is compared or shown, so matching could
            // never find the office.
            for (size_t field = 0; fault.empty() && field < 5; ++field)
                if (fields[field].find('\0') != std::string::npos)
                    fault = " holds a NUL character in field " + std::to_string(field + 1);
            if (!fault.empty()) {
                insert.finish();
                throw Error(where(counter + 1) + fault + notLoaded);
            }
            sentLines.push_back(counter + 1);
            insert.add({fields[0], fields[1], fields[2], fields[3], fields[4]});
            ++stored;
            if (progress != nullptr && stored % 50 == 0)
                progress->progress("Loading the office-code list", static_cast<long long>(counter + 1),
                                   static_cast<long long>(lines.size()));
        }
        insert.finish();
    } catch (const sql::RowRefused& refused) {
        // The server's words alone ("String or binary data would be truncated.") leave the
        // operator searching the whole list.
        throw Error(where(sentLines.at(refused.row())) + " was refused by the server: " + refused.message() +
                    notLoaded);
    }
    if (progress != nullptr)
        progress->progress("Loading the office-code list", static_cast<long long>(lines.size()),
                           static_cast<long long>(lines.size()));
    return stored;
}

}  // namespace pensora::app::OfficeCodeList
