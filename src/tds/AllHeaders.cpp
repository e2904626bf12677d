#include "tds/AllHeaders.h"

#include "tds/ProtocolError.h"

namespace pensora::tds {

namespace {

constexpr std::uint16_t transactionDescriptorHeader = 2;
constexpr std::size_t headerPrefixSize = 6;  // HeaderLength and HeaderType

}  // namespace

std::uint64_t readAllHeaders(WireReader& reader)
{
    std::uint32_t total = reader.u32();
    if (total < 4 || total - 4 > reader.remaining())
        throw ProtocolError("ALL_HEADERS length outside the message");
    WireReader headers(reader.take(total - 4));
    std::uint64_t descriptor = 0;
    while (!headers.atEnd()) {
        std::uint32_t length = headers.u32();
        if (length < headerPrefixSize || length - 4 > headers.remaining())
            throw ProtocolError("ALL_HEADERS header length outside its total");
        WireReader header(headers.take(length - 4));
        std::uint16_t type = header.u16();
        if (type == transactionDescriptorHeader)
            descriptor = header.u64();  // then the outstanding request count
    }
    return descriptor;
}

}  // namespace pensora::tds
