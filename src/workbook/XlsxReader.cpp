#include "workbook/XlsxReader.h"

#include "workbook/PartTexts.h"
#include "workbook/SheetBuilder.h"
#include "workbook/SheetReading.h"
#include "workbook/SheetXmlTokenizer.h"
#include "workbook/WorkbookError.h"
#include "workbook/XmlStream.h"
#include "workbook/ZipArchive.h"

#include <pugixml.hpp>

#include <cstring>
#include <map>
#include <optional>

namespace pensora::workbook {

namespace {

using Kind = WorkbookError::Kind;

// Whitespace-only texts are values ("  " is not empty); line ends are normalised as XML wants.
constexpr unsigned parseOptions =
    pugi::parse_minimal | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The element's name without its namespace prefix ("x:row" is "row").
std::string_view localName(const pugi::xml_node& node)
{
    std::string_view name = node.name();
    size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child(const pugi::xml_node& node, std::string_view name)
{
    for (auto c = node.first_child(); c; c = c.next_sibling())
        if (localName(c) == name)
            return c;
    return {};
}

pugi::xml_attribute attribute(const pugi::xml_node& node, std::string_view name)
{
    for (auto a = node.first_attribute(); a; a = a.next_attribute()) {
        std::string_view full = a.name();
        size_t colon = full.find(':');
        if ((colon == std::string_view::npos ? full : full.substr(colon + 1)) == name)
            return a;
    }
    return {};
}

// A part name relative to the folder of the part that refers to it ("worksheets/sheet1.xml"
// from "xl/workbook.xml"), or absolute from the package's root ("/xl/worksheets/sheet1.xml").
std::string resolvePart(const std::string& fromPart, std::string_view target)
{
    std::vector<std::string> parts;
    std::string path;
    if (!target.empty() && target.front() == '/') {
        path = std::string(target.substr(1));
    } else {
        size_t slash = fromPart.rfind('/');
        path = (slash == std::string::npos ? std::string() : fromPart.substr(0, slash + 1)) + std::string(target);
    }
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string piece = path.substr(start, end - start);
        if (piece == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& piece : parts)
        out += (out.empty() ? "" : "/") + piece;
    return out;
}

std::string relationshipsOf(const std::string& part)
{
    size_t slash = part.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder + "_rels/" + name + ".rels";
}

// The shared strings part, read as it unpacks: one text per <si> of the root.
class SharedStringsReading : public XmlStream::Handler {
public:
    SharedStringsReading(std::vector<std::string>& strings, const ReadLimits& limits)
        : strings_(strings), limits_(limits)
    {
    }

    // What the texts take, counted towards the sheet's memory.
    std::uint64_t heldBytes() const { return heldBytes_; }

    void start(std::string_view name, const XmlStream::Attributes&) override
    {
        Role parent = roles_.empty() ? Role::Other : roles_.back();
        Role role = roles_.size() == 1 && name == "si" ? Role::String : stringPartRole(parent, name, runHasText_);
        roles_.push_back(role);
    }
    void text(std::string_view piece) override
    {
        if (roles_.back() == Role::Text)
            appendText(text_, piece, limits_, [&] { return "the shared text " + std::to_string(strings_.size()); });
    }
    void end(std::string_view) override
    {
        if (roles_.back() == Role::String) {
            heldBytes_ += sizeof(std::string) + (text_.size() < sizeof(std::string) ? 0 : text_.size() + 1);
            if (heldBytes_ > limits_.maxHeldBytes)
                throw WorkbookError(Kind::Damaged, "its shared texts take more memory than the program reads a sheet "
                                                   "into (" + std::to_string(limits_.maxHeldBytes >> 20) + " MB)");
            strings_.push_back(unescapeText(text_));
            text_.clear();
        }
        roles_.pop_back();
    }

private:
    std::vector<std::string>& strings_;
    const ReadLimits& limits_;
    std::vector<Role> roles_;
    std::string text_;
    std::uint64_t heldBytes_ = 0;
    bool runHasText_ = false;
};

// A stretch of a streamed part without '<' or '>' longer than any text could be, escaped, is
// refused as it unpacks: the XML parser holds a tag whole before it hands it over, so a tag of a
// gigabyte would otherwise be a gigabyte held.
class MarkupGap {
public:
    MarkupGap(const std::string& part, const ReadLimits& limits) : part_(part), longest_(8 * limits.maxTextBytes) {}

    void check(std::string_view piece)
    {
        size_t last = piece.find_last_of("<>");
        gap_ = last == std::string_view::npos ? gap_ + piece.size() : piece.size() - last - 1;
        if (gap_ > longest_)
            throw WorkbookError(Kind::Damaged, "the part " + part_ + " holds a tag or text longer than a workbook can");
    }

private:
    const std::string& part_;
    std::uint64_t longest_;
    std::uint64_t gap_ = 0;
};

struct Relationship {
    std::string type;
    std::string target;
};

class Package {
public:
    Package(std::string_view bytes, const ReadLimits& limits) : zip_(bytes, limits), limits_(limits)
    {
        findWorkbook();
        readWorkbook();
    }

    std::vector<std::string> sheetNames() const
    {
        std::vector<std::string> names;
        for (const auto& sheet : sheets_)
            names.push_back(sheet.name);
        return names;
    }

    Sheet read(std::string_view sheetName)
    {
        const SheetEntry* entry = nullptr;
        for (const auto& sheet : sheets_)
            if (!entry && equalIgnoringCase(sheet.name, sheetName))
                entry = &sheet;
        if (!entry)
            throw WorkbookError(Kind::NoSuchSheet, std::string(sheetName));
        readStyles();
        readSharedStrings();
        {
            SheetBuilder builder(entry->name, limits_, sharedStringBytes_);
            SheetReading reading(builder, {cellFormats_, sharedStrings_, date1904_, limits_});
            if (tokenize(entry->part, reading))
                return std::move(builder).finish();
        }
        SheetBuilder builder(entry->name, limits_, sharedStringBytes_);
        SheetReading reading(builder, {cellFormats_, sharedStrings_, date1904_, limits_});
        if (!stream(entry->part, reading))
            throw WorkbookError(Kind::Damaged, "the sheet " + entry->name + " is missing from the package");
        return std::move(builder).finish();
    }

private:
    struct SheetEntry {
        std::string name;
        std::string part;
    };

    ZipArchive zip_;
    const ReadLimits& limits_;
    std::string workbookPart_;
    std::map<std::string, Relationship> workbookRelationships_;
    std::vector<SheetEntry> sheets_;
    bool date1904_ = false;
    std::vector<NumberFormat> cellFormats_;
    std::vector<std::string> sharedStrings_;
    std::uint64_t sharedStringBytes_ = 0;

    static void parse(pugi::xml_document& document, std::string& xml, const std::string& part)
    {
        auto result = document.load_buffer_inplace(xml.data(), xml.size(), parseOptions, pugi::encoding_auto);
        if (!result)
            throw WorkbookError(Kind::Damaged,
                                "the part " + part + " is not well-formed XML (" + result.description() + ")");
    }

    std::map<std::string, Relationship> relationships(const std::string& part)
    {
        std::map<std::string, Relationship> out;
        std::string name = relationshipsOf(part);
        auto xml = zip_.read(name);
        if (!xml)
            return out;
        pugi::xml_document document;
        parse(document, *xml, name);
        for (auto r = document.document_element().first_child(); r; r = r.next_sibling())
            if (localName(r) == "Relationship")
                out[r.attribute("Id").value()] = {r.attribute("Type").value(),
                                                  resolvePart(part, r.attribute("Target").value())};
        return out;
    }

    void findWorkbook()
    {
        for (const auto& [id, relationship] : relationships(""))
            if (endsWith(relationship.type, "/officeDocument"))
                workbookPart_ = relationship.target;
        if (workbookPart_.empty())
            workbookPart_ = "xl/workbook.xml";
    }

    void readWorkbook()
    {
        auto xml = zip_.read(workbookPart_);
        if (!xml)
            throw WorkbookError(Kind::NotAWorkbook, "the zip package holds no workbook");
        pugi::xml_document document;
        parse(document, *xml, workbookPart_);
        auto root = document.document_element();
        if (localName(root) != "workbook")
            throw WorkbookError(Kind::NotAWorkbook, "the package is a document of another kind");
        std::string_view date1904 = attribute(child(root, "workbookPr"), "date1904").value();
        date1904_ = date1904 == "1" || date1904 == "true";
        workbookRelationships_ = relationships(workbookPart_);
        for (auto sheet = child(root, "sheets").first_child(); sheet; sheet = sheet.next_sibling()) {
            if (localName(sheet) != "sheet")
                continue;
            auto found = workbookRelationships_.find(attribute(sheet, "id").value());
            sheets_.push_back({sheet.attribute("name").value(),
                               found == workbookRelationships_.end() ? std::string() : found->second.target});
        }
        if (sheets_.empty())
            throw WorkbookError(Kind::Damaged, "the workbook lists no sheet");
    }

    std::string partOfType(std::string_view typeEnd, const std::string& fallback) const
    {
        for (const auto& [id, relationship] : workbookRelationships_)
            if (endsWith(relationship.type, typeEnd))
                return relationship.target;
        return fallback;
    }

    void readStyles()
    {
        std::string part = partOfType("/styles", resolvePart(workbookPart_, "styles.xml"));
        auto xml = zip_.read(part);
        if (!xml)
            return;
        pugi::xml_document document;
        parse(document, *xml, part);
        auto root = document.document_element();
        std::map<unsigned, NumberFormat> custom;
        for (auto format = child(root, "numFmts").first_child(); format; format = format.next_sibling())
            custom[format.attribute("numFmtId").as_uint()] = classifyFormatCode(format.attribute("formatCode").value());
        for (auto xf = child(root, "cellXfs").first_child(); xf; xf = xf.next_sibling()) {
            if (localName(xf) != "xf")
                continue;
            unsigned id = xf.attribute("numFmtId").as_uint();
            auto found = custom.find(id);
            cellFormats_.push_back(found != custom.end() ? found->second : classifyBuiltInFormat(id));
        }
    }

    void readSharedStrings()
    {
        SharedStringsReading reading(sharedStrings_, limits_);
        stream(partOfType("/sharedStrings", resolvePart(workbookPart_, "sharedStrings.xml")), reading);
        sharedStringBytes_ = reading.heldBytes();
    }

    // The part through the plain tokenizer as it unpacks; false when it gave up or the package
    // lacks the part, which expat then reads or refuses from the start.
    bool tokenize(const std::string& part, SheetReading& reading)
    {
        struct GaveUp {};
        SheetXmlTokenizer xml(reading, &reading);
        MarkupGap gap(part, limits_);
        try {
            return zip_.stream(part, [&](std::string_view piece) {
                gap.check(piece);
                if (!xml.feed(piece))
                    throw GaveUp();
            }) && xml.finish();
        } catch (const GaveUp&) {
            return false;
        }
    }

    // The part through the handler as it unpacks; false when the package lacks it.
    bool stream(const std::string& part, XmlStream::Handler& handler)
    {
        XmlStream xml(part, handler);
        MarkupGap gap(part, limits_);
        if (!zip_.stream(part, [&](std::string_view piece) {
                gap.check(piece);
                xml.feed(piece);
            }))
            return false;
        xml.finish();
        return true;
    }
};

}  // namespace

std::vector<std::string> XlsxReader::sheetNames(std::string_view bytes, const ReadLimits& limits)
{
    return Package(bytes, limits).sheetNames();
}

Sheet XlsxReader::read(std::string_view bytes, std::string_view sheetName, const ReadLimits& limits)
{
    return Package(bytes, limits).read(sheetName);
}

}  // namespace pensora::workbook
