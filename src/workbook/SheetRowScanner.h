#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace pensora::workbook {

// One <row> element of a sheet part read whole, in the plain shape spreadsheet programs write:
// cells (<c>) with a formula (<f>, passed over), a value (<v>) or an inline string (<is> with one
// <t>), blanks between them, namespace prefixes, the predefined entities and character
// references. Anything else (a rich text run, an extension, an attribute value with a reference
// or a blank, XML that is not well-formed) declines the row, its bytes untouched, to the
// tokenizer, which reads it token by token. A sheet is tens of megabytes of such rows; read this
// way they cost little more than their unpacking.
class SheetRowScanner {
public:
    // A <c> element as far as the cell it becomes needs it, read once as the row is scanned.
    struct ScannedCell {
        // What the type attribute makes of the value; no type, and a type no reader knows, are
        // numbers.
        enum class Kind : std::uint8_t { Number, SharedString, InlineString, String, Boolean, Error, Date };
        enum class Holds : std::uint8_t { Nothing, Value, String };  // a <v> or an <is>
        static constexpr std::uint32_t maxRows = 1'048'576, maxColumns = 16'384;
        // A column no reference names: the cell follows the one before, or its reference is none.
        static constexpr std::uint32_t nextColumn = UINT32_MAX - 1, badReference = UINT32_MAX;
        // No style: the same to a cell as a style the workbook lacks.
        static constexpr std::uint32_t noStyle = UINT32_MAX;

        std::string_view reference;  // empty when missing
        std::string_view text;       // the <v>'s or the <is>'s, as `holds` tells
        std::uint32_t column = nextColumn;
        std::uint32_t style = noStyle;
        Kind kind = Kind::Number;
        Holds holds = Holds::Nothing;

        static Kind kindOf(std::string_view type);
        // The column of a reference ("B7" and "B" name column 1; a row part names a row of the
        // sheet, 1 to maxRows, whichever row it is).
        static std::uint32_t columnOf(std::string_view reference);
        // A number attribute: leading blanks skipped, 0 when no number follows.
        static std::uint32_t styleOf(std::string_view style);
    };
    enum class Outcome { Read, Cut, Declined };

    // The row whose start tag is at `at`, with the bytes up to `end`. After Read, the views
    // below hold until the next scan, or until the bytes change.
    Outcome scan(const char* at, const char* end);

    std::optional<std::string_view> number() const { return number_; }
    const std::vector<ScannedCell>& cells() const { return cells_; }
    const char* rowEnd() const { return rowEnd_; }

private:
    static constexpr size_t mostAttributes = 8;
    // A start tag's parts, as spans of the bytes: left uninitialised beyond attributeCount, since
    // a sheet has millions of tags.
    struct Span {
        const char* at;
        size_t size;
        std::string_view view() const { return {at, size}; }
    };
    struct Tag {
        Span name;  // with its prefix
        Span attributeNames[mostAttributes], attributeValues[mostAttributes];
        size_t attributeCount = 0;
        bool empty = false;  // <x/>
        std::optional<std::string_view> attribute(std::string_view name) const;
        // The name without its prefix is this one.
        bool is(std::string_view localName) const;
    };

    const char* end_ = nullptr;
    bool cut_ = false;  // the bytes ended before the row did
    std::optional<std::string_view> number_;
    std::vector<ScannedCell> cells_;
    const char* rowEnd_ = nullptr;
    // The row's number as its cells' references end ("12" and the closing quote), for a
    // comparison of eight bytes; rowDigitsLength_ is 0 when the row has no such number.
    std::uint64_t rowDigits_ = 0, rowDigitsMask_ = 0;
    size_t rowDigitsLength_ = 0;
    std::vector<char> decoded_;  // texts that needed decoding
    size_t decodedSize_ = 0;

    // Each reads from `at` and gives the position after what it read, or null (cut_ tells why).
    const char* row(const char* at);
    void learnRowDigits();
    const char* cell(const char* at);
    const char* commonCell(const char* at);
    const char* commonCellInto(const char* afterName, ScannedCell& cell);
    // The value of a common cell's attribute, from `at` (after its quote) through its closing quote.
    const char* referenceValue(const char* at, ScannedCell& cell) const;
    const char* typeValue(const char* at, ScannedCell& cell) const;
    const char* plainValue(const char* at) const;
    // `at` plus the expected bytes when they stand there, else null.
    template <size_t Size>
    const char* literal(const char* at, const char (&expected)[Size]) const
    {
        constexpr size_t length = Size - 1;
        return static_cast<size_t>(end_ - at) >= length && std::memcmp(at, expected, length) == 0 ? at + length
                                                                                                   : nullptr;
    }
    // The end of the plain text at `at`.
    const char* plainRun(const char* at) const;
    const char* cellChild(const char* at, ScannedCell& cell, bool& formulaSeen);
    const char* inlineString(const char* at, const Tag& is, ScannedCell& cell);
    // The children of the element of this start tag, blanks between them, through its end tag.
    template <typename ReadChild>
    const char* children(const char* at, const Tag& tag, ReadChild readChild);
    const char* startTag(const char* at, Tag& tag);
    const char* attribute(const char* at, Tag& tag);
    const char* endTag(const char* at, std::string_view name);
    // The text up to the next '<' (decoded when it needs to be), or an element's end when the
    // start tag was empty.
    const char* textOf(const char* at, const Tag& tag, std::string_view& text);
    const char* blanks(const char* at);
    const char* cutHere();
};

}  // namespace pensora::workbook
