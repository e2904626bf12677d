#pragma once

#include "workbook/XmlStream.h"

#include <string>
#include <string_view>
#include <vector>

namespace pensora::workbook {

// A sheet part tokenized as it unpacks, for the plain XML that spreadsheet programs write:
// elements, attributes, text, the five predefined entities and character references, in UTF-8.
// A sheet of 65,536 rows is tens of megabytes of such XML, and expat's generality costs several
// times the unpacking. Anything outside that plain subset (a document type, a comment, CDATA, a
// processing instruction, another encoding, a name outside ASCII, a huge token) or XML that is not
// well-formed makes it give up, having checked everything it handed over; the caller then reads
// the part again through XmlStream, whose handler hears the same calls, so the cells and the
// errors are expat's. The handler hears what XmlStream would tell it, text in other pieces.
class SheetXmlTokenizer {
public:
    // Reads elements of a shape its owner knows whole, faster than token by token (a sheet's
    // rows), telling the handler what they hold itself. It must check all it reads as the
    // tokenizer would and leave to it, untouched, an element it cannot read.
    class Shortcut {
    public:
        struct Outcome {
            char* next;  // after the elements read whole; where it began when it read none
            bool cut;    // the bytes at hand end inside the element at `next`
        };
        virtual ~Shortcut() = default;
        // At `at` a start tag, the bytes up to `end` whole tokens.
        virtual Outcome read(char* at, char* end) = 0;
    };

    explicit SheetXmlTokenizer(XmlStream::Handler& handler, Shortcut* shortcut = nullptr)
        : handler_(handler), shortcut_(shortcut)
    {
    }

    // false once the tokenizer has given up; an exception from the handler reaches the caller.
    bool feed(std::string_view bytes);
    // The end of the part; false when it gave up, also when the document is unfinished.
    bool finish();

private:
    XmlStream::Handler& handler_;
    Shortcut* shortcut_;
    std::string buffer_;                     // what is left of the last piece, then the new one
    std::string openNames_;                  // the names of the open elements, one after another
    std::vector<size_t> openEnds_;           // where each of them ends in openNames_
    std::vector<const char*> attributes_;    // name, value, ..., null, as XmlStream hands them over
    std::vector<char*> attributeBounds_;     // name start, name end, value start, value end, ...
    bool prologRead_ = false;
    bool rootSeen_ = false;
    bool gaveUp_ = false;

    bool readProlog(bool last, size_t& consumed);
    // Tokenizes [begin, end) (`last`: the document's end); where it stopped, before an element
    // the shortcut waits to read whole, or null when it gives up.
    char* tokenize(char* begin, char* end, bool last);
    char* startTag(char* at, char* end);
    char* endTag(char* at, char* end);
    bool text(char* begin, char* end);
};

}  // namespace pensora::workbook
