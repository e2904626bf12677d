#include "workbook/SheetXmlTokenizer.h"
#include "workbook/WorkbookError.h"
#include "workbook/XmlStream.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace pensora::workbook;

namespace {

// Every call a handler hears, texts joined until the next element starts or ends.
class Recording : public XmlStream::Handler {
public:
    std::vector<std::string> heard;

    void start(std::string_view name, const XmlStream::Attributes& attributes) override
    {
        flush();
        heard.push_back("<" + std::string(name) + " r=" + std::string(attributes.value("r")) +
                        " t=" + std::string(attributes.value("t")));
    }
    void text(std::string_view piece) override { text_ += piece; }
    void end(std::string_view name) override
    {
        flush();
        heard.push_back("/" + std::string(name));
    }

private:
    std::string text_;
    void flush()
    {
        if (!text_.empty())
            heard.push_back("'" + std::exchange(text_, {}) + "'");
    }
};

std::vector<std::string> byExpat(const std::string& xml)
{
    Recording recording;
    XmlStream stream("sheet.xml", recording);
    stream.feed(xml);
    stream.finish();
    return recording.heard;
}

// The tokenizer's reading, fed `piece` bytes at a time; nothing when it gave up.
std::optional<std::vector<std::string>> byTokenizer(const std::string& xml, size_t piece)
{
    Recording recording;
    SheetXmlTokenizer tokenizer(recording);
    for (size_t at = 0; at < xml.size(); at += piece)
        if (!tokenizer.feed(std::string_view(xml).substr(at, piece)))
            return std::nullopt;
    if (!tokenizer.finish())
        return std::nullopt;
    return recording.heard;
}

}  // namespace

TEST(SheetXmlTokenizer, HandsOverWhatExpatWouldInPiecesOfAnySize)
{
    const std::string xml =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone='yes'?>\r\n"
        "<worksheet xmlns=\"main\" xmlns:x=\"main\"><sheetData>\r\n"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Ram &amp; &lt;Lal&gt; &quot;&apos;</t></is></c>"
        "<c r = 'B1' t=\"str\"><v>line\r\nend\rhere&#13;&#x9;\xD0\x9C\xE0\xA4\x95\xF0\x9F\x98\x80 ]] &gt;</v></c>"
        "<x:c r=\"C1&#10;\n\r\n\tx\" t=\"b\"/><c r=\"D1\" s=\"2\" ><v>-2.5e3</v></c ></row>"
        "</sheetData></worksheet>\n\n";
    auto expected = byExpat(xml);
    EXPECT_EQ(expected[7], "'Ram & <Lal> \"''") << "the five entities";
    EXPECT_EQ(expected[13], "'line\nend\nhere\r\t\xD0\x9C\xE0\xA4\x95\xF0\x9F\x98\x80 ]] >'") << "line ends";
    EXPECT_EQ(expected[16], "<c r=C1\n   x t=b") << "blanks in an attribute become spaces, a reference stays";
    for (size_t piece : {1, 2, 7, 64, 100000}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(byTokenizer(xml, piece), expected);
    }
}

// Outside the plain XML of sheets, or not well-formed: the tokenizer gives up and expat judges.
TEST(SheetXmlTokenizer, GivesUpOnAnythingButPlainWellFormedXml)
{
    const std::string plain = "<w><c r=\"A1\"><v>1</v></c></w>";
    ASSERT_TRUE(byTokenizer(plain, 3));
    const char* const cases[] = {
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><w/>",
        "<?xml version=\"1.1\"?><w/>",
        " <?xml version=\"1.0\"?><w/>",
        "<!DOCTYPE w><w/>",
        "<w><!-- a note --></w>",
        "<w><![CDATA[1]]></w>",
        "<w><?pi x?></w>",
        "<w>&nbsp;</w>",
        "<w>&#0;</w>",
        "<w>&#xD800;</w>",
        "<w>&#x110000;</w>",
        "<w>&amp</w>",
        "<w>a]]>b</w>",
        "<w>\x01</w>",
        "<w>\x7F</w>",
        "<w>\xC0\x80</w>",
        "<w>\xED\xA0\x80</w>",
        "<w>\xEF\xBF\xBE</w>",
        "<w>\xE0\xA4</w>",
        "<w a=\"1\" a=\"2\"/>",
        "<w a=\"1\"b=\"2\"/>",
        "<w a=\"x<y\"/>",
        "<w a=1/>",
        "<w\xC3\xA9/>",
        "<w></v>",
        "<w>< v/></w>",
        "<w></w><w/>",
        "<w/>x",
        "x<w/>",
        "</w>",
        "<w><v>",
        "",
    };
    for (const std::string xml : cases) {
        SCOPED_TRACE(xml);
        EXPECT_FALSE(byTokenizer(xml, 1));
        EXPECT_FALSE(byTokenizer(xml, 4096));
    }
}

TEST(SheetXmlTokenizer, GivesUpOnATokenTooLongToHold)
{
    std::string xml = "<w><v>" + std::string(3 << 20, 'x') + "</v></w>";
    EXPECT_FALSE(byTokenizer(xml, 65536));
    EXPECT_EQ(byExpat(xml).size(), 5u);
}
