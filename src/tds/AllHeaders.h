#pragma once

#include "tds/WireReader.h"

#include <cstdint>

namespace pensora::tds {

// Reads the ALL_HEADERS that open SQL BATCH, RPC and TRANSACTION MANAGER messages from 7.2 on:
// its total length and each header's length checked against each other and against the
// message. Returns the transaction descriptor (0 when no such header came).
std::uint64_t readAllHeaders(WireReader& reader);

}  // namespace pensora::tds
