#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pensora::tds {

// PRELOGIN's ENCRYPTION option values.
enum class Encryption : std::uint8_t { Off = 0, On = 1, NotSupported = 2, Required = 3 };

struct PreloginRequest {
    Encryption encryption = Encryption::Off;
    bool mars = false;
};

// Reads a client's PRELOGIN message (option table, then option data; every offset and length
// checked against the payload). Throws ProtocolError.
PreloginRequest decodePrelogin(std::span<const std::uint8_t> payload);

// The server's PRELOGIN answer: VERSION 10.50.1600 (SQL Server 2008 R2), ENCRYPTION not
// supported, INSTOPT 0, THREADID 0, MARS off.
std::vector<std::uint8_t> preloginResponse();

}  // namespace pensora::tds
