#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

struct XML_ParserStruct;

namespace pensora::workbook {

// One XML part parsed as its bytes arrive (expat), for parts too large to hold as a document: a
// sheet of 65,536 rows unpacks to tens of megabytes. The handler hears each element's start and
// end, by its name without a namespace prefix ("x:row" is "row"), and the text in between, in
// pieces. Throws WorkbookError (Damaged) when the part is not well-formed XML; an exception
// from the handler stops the parse and reaches the caller unchanged.
class XmlStream {
public:
    // An element's attributes as expat hands them over: name, value, name, value, ..., null.
    class Attributes {
    public:
        explicit Attributes(const char** pairs) : pairs_(pairs) {}
        // The value of the attribute of exactly this name (prefix included), if it has one.
        std::optional<std::string_view> find(std::string_view name) const;
        std::string_view value(std::string_view name) const { return find(name).value_or(std::string_view()); }

    private:
        const char** pairs_;
    };

    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void start(std::string_view name, const Attributes& attributes) = 0;
        virtual void text(std::string_view piece) = 0;
        virtual void end(std::string_view name) = 0;
    };

    XmlStream(std::string part, Handler& handler);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    void feed(std::string_view bytes);
    // The end of the part: a document left open is not well-formed.
    void finish();

private:
    XML_ParserStruct* parser_;
    std::string part_;
    Handler& handler_;
    std::exception_ptr failure_;

    void parse(const char* bytes, size_t size, bool last);
    // Runs a handler call; an exception is kept for the caller and stops the parser, since it
    // cannot pass through expat's C frames.
    template <typename Call>
    void guarded(Call call);

    static void onStart(void* self, const char* name, const char** attributes);
    static void onEnd(void* self, const char* name);
    static void onText(void* self, const char* text, int length);
};

}  // namespace pensora::workbook
