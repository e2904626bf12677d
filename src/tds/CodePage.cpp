#include "tds/CodePage.h"

#include "sql/Utf8.h"

#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <locale.h>
#include <stdexcept>

namespace pensora::tds::CodePage {

namespace {

// One iconv descriptor per direction and thread: opening one costs far more than a value's
// conversion, and a descriptor is not to be shared between threads.
class Converter {
public:
    Converter(const char* to, const char* from) : descriptor_(iconv_open(to, from))
    {
        if (descriptor_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(descriptor_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in`, appending to `out`. `onInvalid` is called at an input sequence iconv cannot
    // convert; it appends a replacement and returns how many input bytes it stands for.
    template <typename Bytes, typename OnInvalid>
    void append(Bytes& out, std::string_view in, std::size_t outPerIn, OnInvalid onInvalid)
    {
        iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
        auto* input = const_cast<char*>(in.data());
        std::size_t inputLeft = in.size();
        std::size_t used = out.size();
        out.resize(used + inputLeft * outPerIn + 8);
        while (inputLeft > 0) {
            auto* output = reinterpret_cast<char*>(out.data()) + used;
            std::size_t outputLeft = out.size() - used;
            std::size_t result = iconv(descriptor_, &input, &inputLeft, &output, &outputLeft);
            used = out.size() - outputLeft;
            if (result != static_cast<std::size_t>(-1))
                break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2 + 16);
                continue;
            }
            // EILSEQ, or EINVAL for a sequence cut off at the end.
            out.resize(used);
            std::size_t skipped = std::min(onInvalid(out, std::string_view(input, inputLeft)), inputLeft);
            used = out.size();
            input += skipped;
            inputLeft -= skipped;
            out.resize(used + inputLeft * outPerIn + 8);
        }
        out.resize(used);
    }

private:
    iconv_t descriptor_;
};

// glibc's transliteration takes its best fits from the thread's LC_CTYPE; the C locale has few,
// C.UTF-8 has the Latin ones SQL Server also makes ('ā' to 'a').
class TransliterationLocale {
public:
    TransliterationLocale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {}
    ~TransliterationLocale()
    {
        if (locale_)
            freelocale(locale_);
    }
    TransliterationLocale(const TransliterationLocale&) = delete;
    TransliterationLocale& operator=(const TransliterationLocale&) = delete;
    locale_t get() const { return locale_; }

private:
    locale_t locale_;
};

class LocaleScope {
public:
    explicit LocaleScope(locale_t locale) : previous_(locale ? uselocale(locale) : nullptr) {}
    ~LocaleScope()
    {
        if (previous_)
            uselocale(previous_);
    }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    locale_t previous_;
};

bool isAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::size_t utf8SequenceLength(std::string_view rest)
{
    std::size_t length = 1;
    while (length < rest.size() && length < 4 && sql::continuesUtf8Character(rest[length]))
        ++length;
    return length;
}

template <typename Bytes>
void appendBytes(Bytes& out, std::string_view bytes)
{
    for (char c : bytes)
        out.push_back(static_cast<typename Bytes::value_type>(c));
}

template <typename Bytes>
void appendUtf16Of(Bytes& out, std::string_view utf8)
{
    if (isAscii(utf8)) {
        std::size_t at = out.size();
        out.resize(at + utf8.size() * 2);
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            out[at + 2 * i] = static_cast<typename Bytes::value_type>(utf8[i]);
            out[at + 2 * i + 1] = 0;
        }
        return;
    }
    thread_local Converter converter("UTF-16LE", "UTF-8");
    converter.append(out, utf8, 2, [](Bytes& to, std::string_view rest) {
        appendBytes(to, std::string_view("\xFD\xFF", 2));  // U+FFFD
        return utf8SequenceLength(rest);
    });
}

template <typename Bytes>
void appendCp1252Of(Bytes& out, std::string_view utf8)
{
    if (isAscii(utf8)) {
        appendBytes(out, utf8);
        return;
    }
    thread_local TransliterationLocale locale;
    thread_local Converter converter("WINDOWS-1252//TRANSLIT", "UTF-8");
    LocaleScope scope(locale.get());
    converter.append(out, utf8, 1, [](Bytes& to, std::string_view rest) {
        to.push_back('?');
        return utf8SequenceLength(rest);
    });
}

}  // namespace

std::string fromUtf16(std::string_view bytes)
{
    std::string out;
    bool ascii = bytes.size() % 2 == 0;
    for (std::size_t i = 0; ascii && i < bytes.size(); i += 2)
        ascii = static_cast<unsigned char>(bytes[i]) < 0x80 && bytes[i + 1] == 0;
    if (ascii) {
        out.resize(bytes.size() / 2);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = bytes[2 * i];
        return out;
    }
    thread_local Converter converter("UTF-8", "UTF-16LE");
    converter.append(out, bytes, 2, [](std::string& to, std::string_view) {
        sql::appendUtf8(to, 0xFFFD);
        return std::size_t{2};
    });
    return out;
}

void appendUtf16(std::string& out, std::string_view utf8)
{
    appendUtf16Of(out, utf8);
}

void appendUtf16(std::vector<std::uint8_t>& out, std::string_view utf8)
{
    appendUtf16Of(out, utf8);
}

std::string toUtf16(std::string_view utf8)
{
    std::string out;
    appendUtf16Of(out, utf8);
    return out;
}

std::string fromCp1252(std::string_view bytes)
{
    std::string out;
    if (isAscii(bytes))
        return std::string(bytes);
    thread_local Converter converter("UTF-8", "WINDOWS-1252");
    converter.append(out, bytes, 3, [](std::string& to, std::string_view rest) {
        sql::appendUtf8(to, static_cast<unsigned char>(rest[0]));
        return std::size_t{1};
    });
    return out;
}

std::string toCp1252(std::string_view utf8)
{
    std::string out;
    appendCp1252Of(out, utf8);
    return out;
}

void appendCp1252(std::vector<std::uint8_t>& out, std::string_view utf8)
{
    appendCp1252Of(out, utf8);
}

}  // namespace pensora::tds::CodePage
