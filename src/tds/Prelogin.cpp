#include "tds/Prelogin.h"

#include "tds/ProtocolError.h"
#include "tds/WireBytes.h"
#include "tds/WireReader.h"

namespace pensora::tds {

namespace {

enum class Option : std::uint8_t {
    Version = 0,
    Encryption = 1,
    InstanceName = 2,
    ThreadId = 3,
    Mars = 4,
    Terminator = 0xFF,
};

}  // namespace

PreloginRequest decodePrelogin(std::span<const std::uint8_t> payload)
{
    PreloginRequest request;
    WireReader table(payload);
    for (;;) {
        auto option = static_cast<Option>(table.u8());
        if (option == Option::Terminator)
            break;
        std::size_t offset = table.u16be();
        std::size_t length = table.u16be();
        if (offset > payload.size() || length > payload.size() - offset)
            throw ProtocolError("PRELOGIN option outside the message");
        auto data = payload.subspan(offset, length);
        if (option == Option::Encryption && length >= 1)
            request.encryption = static_cast<Encryption>(data[0] & 0x03);
        else if (option == Option::Mars && length >= 1)
            request.mars = data[0] != 0;
    }
    return request;
}

std::vector<std::uint8_t> preloginResponse()
{
    struct Entry {
        Option option;
        std::vector<std::uint8_t> data;
    };
    const Entry entries[] = {
        {Option::Version, {10, 50, 0x06, 0x40, 0, 0}},  // 10.50.1600.0, build big-endian
        {Option::Encryption, {static_cast<std::uint8_t>(Encryption::NotSupported)}},
        {Option::InstanceName, {0}},
        {Option::ThreadId, {}},
        {Option::Mars, {0}},
    };
    std::vector<std::uint8_t> out;
    std::size_t offset = std::size(entries) * 5 + 1;
    for (const auto& entry : entries) {
        out.push_back(static_cast<std::uint8_t>(entry.option));
        appendBigEndian(out, static_cast<std::uint16_t>(offset));
        appendBigEndian(out, static_cast<std::uint16_t>(entry.data.size()));
        offset += entry.data.size();
    }
    out.push_back(static_cast<std::uint8_t>(Option::Terminator));
    for (const auto& entry : entries)
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    return out;
}

}  // namespace pensora::tds
