#include "workbook/XlsxReader.h"

#include "sql/Utf8.h"
#include "workbook/ExcelDate.h"
#include "workbook/SheetBuilder.h"
#include "workbook/SheetXmlTokenizer.h"
#include "workbook/WorkbookError.h"
#include "workbook/XmlStream.h"
#include "workbook/ZipArchive.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstring>
#include <map>
#include <optional>

namespace pensora::workbook {

namespace {

using Kind = WorkbookError::Kind;

constexpr size_t maxRows = 1'048'576;
constexpr size_t maxColumns = 16'384;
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

// Texts in these files escape characters XML cannot carry as "_xHHHH_".
std::string unescapeText(std::string_view text)
{
    if (text.find("_x") == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            unsigned code = 0;
            auto result = std::from_chars(text.data() + i + 2, text.data() + i + 6, code, 16);
            if (result.ec == std::errc() && result.ptr == text.data() + i + 6) {
                sql::appendUtf8(out, code);
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// What an element of a streamed part is to the reader; anything else is passed over with all
// it holds.
enum class Role { Other, SheetData, Row, Cell, Value, String, Run, Text };

// Inside a shared string (<si>) or an inline string (<is>): the text is its own <t>, or the
// first <t> of each run (<r>); the phonetic guides (<rPh>) are not part of it.
Role stringPartRole(Role parent, std::string_view name, bool& runHasText)
{
    if (parent == Role::String && name == "t")
        return Role::Text;
    if (parent == Role::String && name == "r") {
        runHasText = false;
        return Role::Run;
    }
    if (parent == Role::Run && name == "t" && !runHasText) {
        runHasText = true;
        return Role::Text;
    }
    return Role::Other;
}

// A number attribute: leading blanks skipped, 0 when no number follows.
template <typename Number>
Number attributeNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    Number value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return 0;
    return value;
}

// A text grows piece by piece as its part unpacks; one longer than a cell can be is refused
// before it is held. whose() names the text's holder.
template <typename Whose>
void appendText(std::string& text, std::string_view piece, const ReadLimits& limits, Whose whose)
{
    if (text.size() + piece.size() > limits.maxTextBytes)
        throw WorkbookError(Kind::Damaged, whose() + " holds a text longer than a cell can (over " +
                                               std::to_string(limits.maxTextBytes >> 20) + " MB)");
    text += piece;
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

// The cells of a sheet part, read as it unpacks and handed to the builder one by one.
class SheetReading : public XmlStream::Handler {
public:
    struct Context {
        const std::vector<NumberFormat>& cellFormats;
        const std::vector<std::string>& sharedStrings;
        bool date1904;
        const ReadLimits& limits;
    };

    SheetReading(SheetBuilder& builder, Context context) : builder_(builder), context_(context) {}

    void start(std::string_view name, const XmlStream::Attributes& attributes) override
    {
        Role parent = roles_.empty() ? Role::Other : roles_.back();
        Role role = Role::Other;
        if (roles_.size() == 1 && name == "sheetData" && !sheetDataSeen_) {
            sheetDataSeen_ = true;
            role = Role::SheetData;
        } else if (parent == Role::SheetData && name == "row") {
            role = Role::Row;
            startRow(attributes);
        } else if (parent == Role::Row && name == "c") {
            role = Role::Cell;
            startCell(attributes);
        } else if (parent == Role::Cell && name == "v" && !cell_.hasValue) {
            role = Role::Value;
            cell_.hasValue = true;
        } else if (parent == Role::Cell && name == "is" && !cell_.hasString) {
            role = Role::String;
            cell_.hasString = true;
        } else {
            role = stringPartRole(parent, name, runHasText_);
        }
        roles_.push_back(role);
    }

    void text(std::string_view piece) override
    {
        if (roles_.back() == Role::Value)
            appendText(cell_.value, piece, context_.limits, [&] { return cellName(); });
        else if (roles_.back() == Role::Text)
            appendText(cell_.string, piece, context_.limits, [&] { return cellName(); });
    }

    void end(std::string_view) override
    {
        if (roles_.back() == Role::Cell)
            builder_.set(rowIndex_, cell_.column, cellOf(cell_));
        roles_.pop_back();
    }

private:
    // What a <c> element has told so far.
    struct PendingCell {
        size_t column = 0;
        std::string reference, type, value, string;
        std::optional<unsigned> style;
        bool hasValue = false, hasString = false;
    };

    SheetBuilder& builder_;
    Context context_;
    std::vector<Role> roles_;
    bool sheetDataSeen_ = false;
    bool runHasText_ = false;
    size_t nextRow_ = 0, rowIndex_ = 0, nextColumn_ = 0;
    PendingCell cell_;

    std::string cellName() const
    {
        return "the cell " + columnLetters(cell_.column) + std::to_string(rowIndex_ + 1);
    }

    void startRow(const XmlStream::Attributes& attributes)
    {
        rowIndex_ = nextRow_;
        if (auto r = attributes.find("r")) {
            auto number = attributeNumber<unsigned long long>(*r);
            if (number == 0 || number > maxRows)
                throw WorkbookError(Kind::Damaged, "a row has the number " + std::string(*r));
            rowIndex_ = number - 1;
        }
        nextRow_ = rowIndex_ + 1;
        nextColumn_ = 0;
    }

    void startCell(const XmlStream::Attributes& attributes)
    {
        cell_.reference = attributes.value("r");
        cell_.type = attributes.value("t");
        auto style = attributes.find("s");
        cell_.style = style ? std::optional<unsigned>(attributeNumber<unsigned>(*style)) : std::nullopt;
        cell_.value.clear();
        cell_.string.clear();
        cell_.hasValue = cell_.hasString = false;
        size_t cellRow = rowIndex_;
        cell_.column = nextColumn_;
        if (!cell_.reference.empty() && !readReference(cell_.reference, cellRow, cell_.column))
            throw WorkbookError(Kind::Damaged, "a cell has the reference " + cell_.reference);
        if (cell_.column >= maxColumns)
            throw WorkbookError(Kind::Damaged, "a row has more cells than a workbook can");
        nextColumn_ = cell_.column + 1;
    }

    // "B7" gives column 1 and row 6; the row part may be missing ("B").
    static bool readReference(std::string_view reference, size_t& row, size_t& column)
    {
        size_t i = 0, letters = 0;
        while (i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z') {
            letters = letters * 26 + static_cast<size_t>(reference[i] - 'A' + 1);
            if (letters > maxColumns)
                return false;
            ++i;
        }
        if (letters == 0)
            return false;
        column = letters - 1;
        if (i == reference.size())
            return true;
        size_t number = 0;
        auto result = std::from_chars(reference.data() + i, reference.data() + reference.size(), number);
        if (result.ec != std::errc() || result.ptr != reference.data() + reference.size() || number == 0 ||
            number > maxRows)
            return false;
        row = number - 1;
        return true;
    }

    static double readNumber(std::string_view text, std::string_view reference)
    {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t'))
            text.remove_prefix(1);
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        double value = 0;
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec != std::errc() || text.empty())
            throw WorkbookError(Kind::Damaged, "the cell " + std::string(reference) + " holds a number that is none");
        return value;
    }

    NumberFormat formatOf(const PendingCell& cell) const
    {
        if (!cell.style || *cell.style >= context_.cellFormats.size())
            return NumberFormat::Number;
        return context_.cellFormats[*cell.style];
    }

    Cell cellOf(const PendingCell& cell) const
    {
        if (cell.type == "inlineStr")
            return Cell::text(unescapeText(cell.string));
        if (!cell.hasValue)
            return Cell();
        std::string_view text = cell.value;
        if (cell.type == "s") {
            size_t index = 0;
            auto result = std::from_chars(text.data(), text.data() + text.size(), index);
            if (result.ec != std::errc() || index >= context_.sharedStrings.size())
                throw WorkbookError(Kind::Damaged, "the cell " + cell.reference + " refers to a text the workbook lacks");
            return Cell::text(context_.sharedStrings[index]);
        }
        if (cell.type == "str")
            return Cell::text(unescapeText(text));
        if (cell.type == "b")
            return Cell::boolean(text == "1" || text == "true");
        if (cell.type == "e")
            return Cell();
        if (cell.type == "d") {
            auto date = sql::DateTime::parse(text);
            if (!date)
                return Cell::text(std::string(text));
            return formatOf(cell) == NumberFormat::Date ? Cell::date(*date) : Cell::dateTime(*date);
        }
        if (text.empty())
            return Cell();
        return ExcelDate::cell(readNumber(text, cell.reference), formatOf(cell), context_.date1904);
    }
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
    bool tokenize(const std::string& part, XmlStream::Handler& handler)
    {
        struct GaveUp {};
        SheetXmlTokenizer xml(handler);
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
