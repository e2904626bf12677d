// libFuzzer target: any bytes as a sheet part, read by SheetXmlTokenizer in pieces (their size
// taken from the first byte) and by expat (XmlStream) whole. When the tokenizer reads the part to
// its end, expat must accept it and its handler must hear the same; when the tokenizer gives up,
// what it handed over must be how expat's reading began, since the reader goes on with expat.
// Then the sheet's cells: read by the tokenizer with the row scanner's shortcut, they must be
// expat's, or the refusal expat's, unless the tokenizer gave up.
#include "workbook/SheetReading.h"
#include "workbook/SheetXmlTokenizer.h"
#include "workbook/WorkbookError.h"
#include "workbook/XmlStream.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace pensora::workbook;

namespace {

// What a handler hears, a text counted once the element it stands in starts or ends, since the
// two readers cut texts in different pieces.
class Recording : public XmlStream::Handler {
public:
    std::vector<std::string> heard;

    void start(std::string_view name, const XmlStream::Attributes& attributes) override
    {
        std::string event = flushed() + "<" + std::string(name);
        for (const char* attribute : {"r", "t", "s", "x:r", "id"})
            if (auto value = attributes.find(attribute))
                event += std::string(" ") + attribute + "=" + std::string(*value);
        heard.push_back(event);
    }
    void text(std::string_view piece) override { text_ += piece; }
    void end(std::string_view name) override { heard.push_back(flushed() + "/" + std::string(name)); }

private:
    std::string text_;
    std::string flushed() { return "[" + std::exchange(text_, {}) + "]"; }
};

// The sheet, or the refusal, as text; nothing when the tokenizer gave up.
template <typename Read>
std::optional<std::string> sheetRead(Read read)
{
    static const std::vector<NumberFormat> formats = {NumberFormat::Number, NumberFormat::Date, NumberFormat::DateTime};
    static const std::vector<std::string> shared = {"zero", "one"};
    ReadLimits limits;
    limits.maxTextBytes = 40;
    limits.maxCells = 2000;
    limits.maxHeldBytes = 64 << 10;
    SheetBuilder builder("Sheet1", limits);
    SheetReading reading(builder, {formats, shared, false, limits});
    try {
        if (!read(reading))
            return std::nullopt;
        Sheet sheet = std::move(builder).finish();
        std::string out;
        for (const auto& heading : sheet.headings)
            out += heading + "|";
        for (const auto& row : sheet.rows) {
            out += "\n";
            for (const auto& cell : row.cells())
                out += std::string(typeName(cell.type())) + ":" + cell.toText() + "|";
        }
        return out;
    } catch (const WorkbookError& error) {
        return std::string("refused: ") + error.what();
    }
}

void compareSheets(std::string_view bytes, size_t piece)
{
    auto byExpat = sheetRead([&](SheetReading& reading) {
        XmlStream xml("sheet.xml", reading);
        xml.feed(bytes);
        xml.finish();
        return true;
    });
    auto byTokenizer = sheetRead([&](SheetReading& reading) {
        SheetXmlTokenizer tokenizer(reading, &reading);
        for (size_t at = 0; at < bytes.size(); at += piece)
            if (!tokenizer.feed(bytes.substr(at, piece)))
                return false;
        return tokenizer.finish();
    });
    if (byTokenizer && byTokenizer != byExpat)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    size_t piece = size == 0 ? 1 : 1 + data[0] % 64 * 997;

    Recording byExpat;
    bool expatRead = true;
    try {
        XmlStream xml("sheet.xml", byExpat);
        xml.feed(bytes);
        xml.finish();
    } catch (const WorkbookError&) {
        expatRead = false;
    }

    Recording byTokenizer;
    SheetXmlTokenizer tokenizer(byTokenizer);
    bool read = true;
    for (size_t at = 0; read && at < size; at += piece)
        read = tokenizer.feed(bytes.substr(at, piece));
    read = read && tokenizer.finish();

    if (read && (!expatRead || byTokenizer.heard != byExpat.heard))
        std::abort();
    if (byTokenizer.heard.size() > byExpat.heard.size())
        std::abort();
    for (size_t i = 0; i < byTokenizer.heard.size(); ++i)
        if (byTokenizer.heard[i] != byExpat.heard[i])
            std::abort();
    compareSheets(bytes, piece);
    return 0;
}
