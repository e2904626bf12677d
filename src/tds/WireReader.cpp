#include "tds/WireReader.h"

#include "tds/CodePage.h"
#include "tds/ProtocolError.h"

#include <string_view>

namespace pensora::tds {

void WireReader::need(std::size_t size) const
{
    if (size > remaining())
        throw ProtocolError("a length runs past the end of the message");
}

std::uint8_t WireReader::peek() const
{
    need(1);
    return bytes_[position_];
}

std::uint8_t WireReader::u8()
{
    need(1);
    return bytes_[position_++];
}

std::uint16_t WireReader::u16()
{
    return static_cast<std::uint16_t>(unsignedOf(2));
}

std::uint16_t WireReader::u16be()
{
    need(2);
    auto value = static_cast<std::uint16_t>(bytes_[position_] << 8 | bytes_[position_ + 1]);
    position_ += 2;
    return value;
}

std::uint32_t WireReader::u32()
{
    return static_cast<std::uint32_t>(unsignedOf(4));
}

std::uint64_t WireReader::u64()
{
    return unsignedOf(8);
}

std::uint64_t WireReader::unsignedOf(std::size_t size)
{
    need(size);
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = value << 8 | bytes_[position_ + i];
    position_ += size;
    return value;
}

std::span<const std::uint8_t> WireReader::take(std::size_t size)
{
    need(size);
    auto part = bytes_.subspan(position_, size);
    position_ += size;
    return part;
}

std::string WireReader::utf16(std::size_t units)
{
    if (units > remaining() / 2)
        throw ProtocolError("a text runs past the end of the message");
    auto part = take(units * 2);
    return CodePage::fromUtf16({reinterpret_cast<const char*>(part.data()), part.size()});
}

}  // namespace pensora::tds
