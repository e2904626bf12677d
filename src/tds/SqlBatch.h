#pragma once

#include "tds/TdsVersion.h"

#include <cstdint>
#include <span>
#include <string>

namespace pensora::tds {

// A SQL BATCH message: its text (UTF-16 on the wire, UTF-8 here) and, from 7.2 on, the
// transaction descriptor of its ALL_HEADERS.
struct SqlBatch {
    std::string text;
    std::uint64_t transactionDescriptor = 0;
};

// Throws ProtocolError for a malformed ALL_HEADERS or an odd number of text bytes.
SqlBatch decodeSqlBatch(std::span<const std::uint8_t> payload, TdsVersion version);

}  // namespace pensora::tds
