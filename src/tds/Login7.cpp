#include "tds/Login7.h"

#include "tds/ProtocolError.h"
#include "tds/TdsVersion.h"
#include "tds/WireReader.h"

#include <string>
#include <vector>

namespace pensora::tds {

namespace {

constexpr std::size_t fixedPartSize = 36;
constexpr std::size_t longestName = 128;
constexpr std::size_t longestFileName = 260;
constexpr std::uint8_t integratedSecurityFlag = 0x80;  // OptionFlags2
constexpr std::uint8_t readOnlyIntentFlag = 0x20;      // TypeFlags

struct Field {
    std::uint16_t offset = 0;
    std::uint16_t length = 0;  // characters (bytes for SSPI)
};

Field readField(WireReader& reader)
{
    Field field;
    field.offset = reader.u16();
    field.length = reader.u16();
    return field;
}

// The bytes a field's offset and length point at, checked against the message.
std::span<const std::uint8_t> fieldBytes(std::span<const std::uint8_t> payload, Field field,
                                         std::size_t bytesPerUnit, std::size_t limit, const char* what)
{
    if (field.length > limit)
        throw ProtocolError(std::string("LOGIN7 ") + what + " longer than " + std::to_string(limit));
    std::size_t size = field.length * bytesPerUnit;
    if (field.offset > payload.size() || size > payload.size() - field.offset)
        throw ProtocolError(std::string("LOGIN7 ") + what + " outside the message");
    return payload.subspan(field.offset, size);
}

std::string fieldText(std::span<const std::uint8_t> payload, Field field, const char* what,
                      std::size_t limit = longestName)
{
    auto bytes = fieldBytes(payload, field, 2, limit, what);
    return WireReader(bytes).utf16(field.length);
}

// The client swaps each byte's nibbles and then XORs it with 0xA5; undone in the other order.
std::string passwordText(std::span<const std::uint8_t> payload, Field field)
{
    auto bytes = fieldBytes(payload, field, 2, longestName, "password");
    std::vector<std::uint8_t> plain(bytes.begin(), bytes.end());
    for (auto& byte : plain) {
        auto mixed = static_cast<std::uint8_t>(byte ^ 0xA5);
        byte = static_cast<std::uint8_t>(mixed << 4 | mixed >> 4);
    }
    return WireReader(plain).utf16(field.length);
}

}  // namespace

Login7 decodeLogin7(std::span<const std::uint8_t> payload)
{
    std::uint32_t length = WireReader(payload).u32();
    if (length > payload.size() || length < fixedPartSize)
        throw ProtocolError("LOGIN7 length outside the message");
    payload = payload.first(length);
    WireReader reader(payload);
    reader.skip(4);
    Login7 login;
    login.tdsVersion = reader.u32();
    login.packetSize = reader.u32();
    login.clientProgramVersion = reader.u32();
    login.clientPid = reader.u32();
    reader.skip(4);  // connection id
    reader.u8();     // OptionFlags1
    login.integratedSecurity = (reader.u8() & integratedSecurityFlag) != 0;
    login.readOnlyIntent = (reader.u8() & readOnlyIntentFlag) != 0;
    reader.u8();      // OptionFlags3
    reader.skip(8);   // time zone, LCID

    Field host = readField(reader), user = readField(reader), password = readField(reader);
    Field app = readField(reader), server = readField(reader);
    readField(reader);  // extension block (7.4) or unused
    Field library = readField(reader), language = readField(reader), database = readField(reader);
    reader.skip(6);  // client id
    Field sspi = readField(reader), attachFile = readField(reader);
    if (login.tdsVersion >= TdsVersion::v7_2 && reader.position() + 4 <= length) {
        Field changePassword = readField(reader);
        fieldBytes(payload, changePassword, 2, longestName, "new password");
    }
    fieldBytes(payload, sspi, 1, 0xFFFF, "SSPI data");
    fieldBytes(payload, attachFile, 2, longestFileName, "file name");

    login.hostName = fieldText(payload, host, "host name");
    login.userName = fieldText(payload, user, "user name");
    login.password = passwordText(payload, password);
    login.appName = fieldText(payload, app, "application name");
    login.serverName = fieldText(payload, server, "server name");
    login.libraryName = fieldText(payload, library, "library name");
    login.language = fieldText(payload, language, "language");
    login.database = fieldText(payload, database, "database");
    return login;
}

}  // namespace pensora::tds
