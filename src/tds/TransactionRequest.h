#pragma once

#include "tds/TdsVersion.h"

#include <cstdint>
#include <span>
#include <string>

namespace pensora::tds {

// A TRANSACTION MANAGER request (7.2 and later): what ODBC drivers send for autocommit off,
// SQLEndTran and the like.
struct TransactionRequest {
    enum class Kind : std::uint16_t {
        GetDtcAddress = 0,
        Propagate = 1,
        Begin = 5,
        Promote = 6,
        Commit = 7,
        Rollback = 8,
        Save = 9,
    };

    Kind kind = Kind::Begin;
    std::uint64_t transactionDescriptor = 0;  // from ALL_HEADERS
    std::uint8_t isolationLevel = 0;          // Begin: 0 means unchanged
    std::string name;                         // Begin, Commit, Rollback, Save
    bool beginNext = false;                   // Commit, Rollback: fBeginXact, a new one starts at once
};

// Throws ProtocolError for a malformed request or an unknown request type.
TransactionRequest decodeTransactionRequest(std::span<const std::uint8_t> payload, TdsVersion version);

}  // namespace pensora::tds
