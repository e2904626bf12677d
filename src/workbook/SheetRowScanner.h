#pragma once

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
    struct ScannedCell {
        std::string_view reference, type;  // empty when missing
        std::optional<std::string_view> style;
        std::optional<std::string_view> value;   // the <v>'s text
        std::optional<std::string_view> string;  // the <is>'s text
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
    std::vector<char> decoded_;  // texts that needed decoding
    size_t decodedSize_ = 0;

    // Each reads from `at` and gives the position after what it read, or null (cut_ tells why).
    const char* row(const char* at);
    const char* cell(const char* at);
    const char* commonCell(const char* at);
    const char* commonCellInto(const char* afterName, ScannedCell& cell);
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
    const char* inlineString(const char* at, const Tag& is, std::optional<std::string_view>& string);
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
