#include "workbook/WorkbookError.h"
#include "workbook/ZipArchive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

using namespace pensora::workbook;

namespace {

void put16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>(value >> 8 & 0xff);
}

void put32(std::string& out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

std::string deflated(const std::string& content)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, content.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::uint32_t crcOf(const std::string& content)
{
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
}

// What a package says of its one part, and the bytes it holds for it.
struct Part {
    int method;  // 0 stored, 8 deflated
    std::uint32_t crc, size;
    std::string packed;
};

// A zip package of the one part "xl/sheet.xml", its local header and central directory agreeing.
std::string package(const Part& part)
{
    const std::string name = "xl/sheet.xml";
    auto header = [&](std::uint32_t signature, bool central) {
        std::string out;
        put32(out, signature);
        if (central)
            put16(out, 20);  // made by
        put16(out, 20);      // needed to extract
        put16(out, 0);       // flags
        put16(out, static_cast<std::uint32_t>(part.method));
        put32(out, 0);  // time and date
        put32(out, part.crc);
        put32(out, static_cast<std::uint32_t>(part.packed.size()));
        put32(out, part.size);
        put16(out, static_cast<std::uint32_t>(name.size()));
        put16(out, 0);  // extra field
        if (central) {
            put16(out, 0);  // comment
            put16(out, 0);  // disk
            put16(out, 0);  // internal attributes
            put32(out, 0);  // external attributes
            put32(out, 0);  // the local header's offset
        }
        return out + name;
    };
    std::string out = header(0x04034b50, false) + part.packed;
    const std::string central = header(0x02014b50, true);
    const auto centralAt = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put32(out, 0);  // disks
    put16(out, 1);
    put16(out, 1);
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, centralAt);
    put16(out, 0);
    return out;
}

// The part as the archive streams it, or the refusal.
std::string streamed(const std::string& bytes)
{
    ReadLimits limits;
    limits.maxPartBytes = 1 << 20;
    try {
        ZipArchive archive(bytes, limits);
        std::string out;
        archive.stream("XL/Sheet.xml", [&](std::string_view piece) { out += piece; });
        return out;
    } catch (const WorkbookError& error) {
        return std::string("refused: ") + error.what();
    }
}

}  // namespace

// Deflated parts are inflated and checked by the program, stored ones by libzip: both must give
// the part whole, in pieces, and refuse a part whose bytes do not match what the package says.
TEST(ZipArchive, GivesEachPartWholeAndRefusesOneThatDoesNotMatchItsPackage)
{
    std::string content;
    for (int i = 0; i < 200'000; ++i)
        content += static_cast<char>(i % 7 == 0 ? '<' : 'a' + (i * 31 + i / 97) % 26);
    const std::string packed = deflated(content);
    const auto crc = crcOf(content), size = static_cast<std::uint32_t>(content.size());
    std::string damaged = packed;
    damaged[packed.size() / 2] = static_cast<char>(damaged[packed.size() / 2] ^ 0x55);
    const std::string tooLarge(1'100'000, 'x');
    struct Case {
        const char* what;
        Part part;
        std::string expected;
    } cases[] = {
        {"deflated", {8, crc, size, packed}, content},
        {"stored", {0, crc, size, content}, content},
        {"empty, deflated", {8, 0, 0, deflated("")}, ""},
        {"deflated, another CRC", {8, crc ^ 1, size, packed}, "refused: the part XL/Sheet.xml: CRC error"},
        {"stored, another CRC", {0, crc ^ 1, size, content}, "refused: the part XL/Sheet.xml: CRC error"},
        {"deflated, a size too small", {8, crc, size - 1, packed}, "refused: the part XL/Sheet.xml: Zip archive inconsistent"},
        {"deflated, a size too large", {8, crc, size + 1, packed}, "refused: the part XL/Sheet.xml: Zip archive inconsistent"},
        {"deflated, cut short", {8, crc, size, packed.substr(0, packed.size() / 2)}, "refused: the part XL/Sheet.xml: Compressed data invalid"},
        {"deflated, damaged", {8, crc, size, damaged}, "refused: "},
        {"deflated, beyond the part's limit", {8, crcOf(tooLarge), 1'100'000, deflated(tooLarge)},
         "refused: the part XL/Sheet.xml unpacks to more than a workbook can hold"},
    };
    for (const auto& c : cases) {
        std::string got = streamed(package(c.part));
        const bool refusedAsExpected = c.expected == "refused: " && got.starts_with(c.expected);
        EXPECT_TRUE(refusedAsExpected || got == c.expected) << c.what << " gave " << got.substr(0, 100);
    }
}
