#pragma once

// Small encoders of client messages and hex helpers for the codec's tests: the bytes a client
// would send, written field by field as MS-TDS lays them out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pensora::tds::test {

using Bytes = std::vector<std::uint8_t>;

// "AD 32 00": bytes as spaced upper-case hex, the form the expected token streams are written in.
inline std::string hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

inline Bytes fromHex(std::string_view text)
{
    Bytes out;
    int high = -1;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    return out;
}

// The hex of an ASCII text in UTF-16LE: "ab" -> "61 00 62 00".
inline std::string utf16Hex(std::string_view ascii)
{
    Bytes bytes;
    for (char c : ascii) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    return hex(bytes);
}

inline void put(Bytes& out, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// ASCII as UTF-16LE bytes.
inline Bytes utf16(std::string_view ascii)
{
    return fromHex(utf16Hex(ascii));
}

inline Bytes byteLengthText(std::string_view ascii)
{
    Bytes out{static_cast<std::uint8_t>(ascii.size())};
    append(out, utf16(ascii));
    return out;
}

// ALL_HEADERS holding only a transaction descriptor header.
inline Bytes allHeaders(std::uint64_t descriptor)
{
    Bytes out;
    put(out, 22, 4);  // total
    put(out, 18, 4);  // header length
    put(out, 2, 2);   // transaction descriptor
    put(out, descriptor, 8);
    put(out, 1, 4);  // outstanding requests
    return out;
}

struct Login7Fields {
    std::uint32_t version = 0x74000004;
    std::uint32_t packetSize = 4096;
    std::string host = "till-3";
    std::string user = "sa";
    std::string password = "Secret#1";
    std::string app = "tsql";
    std::string server = "127.0.0.1";
    std::string library = "DB-Library";
    std::string language = "us_english";
    std::string database = "master";
    bool integratedSecurity = false;
};

// A LOGIN7 message as a 7.2+ client lays it out: the 94-byte fixed part, then the texts.
inline Bytes login7(const Login7Fields& f)
{
    constexpr std::size_t fixedSize = 94;
    Bytes data;
    Bytes table;
    auto text = [&](std::string_view value, bool password = false) {
        Bytes bytes = utf16(value);
        if (password)
            for (auto& b : bytes)
                b = static_cast<std::uint8_t>(((b << 4) | (b >> 4)) ^ 0xA5);
        put(table, fixedSize + data.size(), 2);
        put(table, value.size(), 2);
        append(data, bytes);
    };
    text(f.host);
    text(f.user);
    text(f.password, true);
    text(f.app);
    text(f.server);
    text("");  // extension
    text(f.library);
    text(f.language);
    text(f.database);
    Bytes clientId(6, 0x11);
    Bytes rest;  // SSPI, attach file, change password: empty, then cbSSPILong
    for (int i = 0; i < 3; ++i) {
        put(rest, fixedSize + data.size(), 2);
        put(rest, 0, 2);
    }
    put(rest, 0, 4);

    Bytes out;
    put(out, fixedSize + data.size(), 4);
    put(out, f.version, 4);
    put(out, f.packetSize, 4);
    put(out, 7, 4);     // client program version
    put(out, 4242, 4);  // pid
    put(out, 0, 4);     // connection id
    out.push_back(0xE0);
    out.push_back(f.integratedSecurity ? 0x83 : 0x03);
    out.push_back(0);
    out.push_back(0);
    put(out, 0, 8);  // time zone, LCID
    append(out, table);
    append(out, clientId);
    append(out, rest);
    append(out, data);
    return out;
}

// Offsets of LOGIN7's fixed part, for tests that spoil one field.
inline constexpr std::size_t login7UserOffset = 40;
inline constexpr std::size_t login7PasswordOffset = 44;

}  // namespace pensora::tds::test
