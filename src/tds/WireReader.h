#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace pensora::tds {

// Reads the fields of a client message front to back. Every read is checked against what is
// left first, so a length a client lies about ends in ProtocolError, never in a read past the
// end or an allocation larger than the message.
class WireReader {
public:
    explicit WireReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t remaining() const { return bytes_.size() - position_; }
    std::size_t position() const { return position_; }
    bool atEnd() const { return position_ == bytes_.size(); }
    std::uint8_t peek() const;

    std::uint8_t u8();
    std::uint16_t u16();  // little-endian, as TDS writes its numbers
    std::uint16_t u16be();
    std::uint32_t u32();
    std::uint64_t u64();
    std::uint64_t unsignedOf(std::size_t size);  // 1 to 8 little-endian bytes
    std::span<const std::uint8_t> take(std::size_t size);
    void skip(std::size_t size) { take(size); }

    // UTF-16LE text of this many code units, as UTF-8.
    std::string utf16(std::size_t units);
    // B_VARCHAR (a byte of length) and US_VARCHAR (two bytes of length) texts.
    std::string byteLengthText() { return utf16(u8()); }
    std::string shortLengthText() { return utf16(u16()); }

private:
    void need(std::size_t size) const;

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace pensora::tds
