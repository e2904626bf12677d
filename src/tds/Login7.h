#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pensora::tds {

// What a client's LOGIN7 message says; texts as UTF-8, the password with its obfuscation undone.
struct Login7 {
    std::uint32_t tdsVersion = 0;  // as a number (0x74000004 for 7.4)
    std::uint32_t packetSize = 0;  // the packet size the client asks for
    std::uint32_t clientProgramVersion = 0;
    std::uint32_t clientPid = 0;
    bool integratedSecurity = false;  // fIntSecurity: SSPI instead of a SQL login
    bool readOnlyIntent = false;
    std::string hostName;
    std::string userName;
    std::string password;
    std::string appName;
    std::string serverName;
    std::string libraryName;
    std::string language;
    std::string database;
};

// Reads LOGIN7: its fixed part, then each offset/length pair checked against the payload (and
// against the 128-character limits of names and passwords) before the text is read. Throws
// ProtocolError.
Login7 decodeLogin7(std::span<const std::uint8_t> payload);

}  // namespace pensora::tds
