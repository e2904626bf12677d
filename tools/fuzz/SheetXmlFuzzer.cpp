// libFuzzer target: any bytes as a sheet part, read by SheetXmlTokenizer in pieces (their size
// taken from the first byte) and by expat (XmlStream) whole. When the tokenizer reads the part to
// its end, expat must accept it and its handler must hear the same; when the tokenizer gives up,
// what it handed over must be how expat's reading began, since the reader goes on with expat.
#include "workbook/SheetXmlTokenizer.h"
#include "workbook/WorkbookError.h"
#include "workbook/XmlStream.h"

#include <cstdint>
#include <cstdlib>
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
    return 0;
}
