#pragma once

#include "tds/RpcRequest.h"
#include "tds/WireReader.h"

namespace pensora::tds {

// Reads one RPC parameter: B_VARCHAR name, status flags, TYPE_INFO and the value, every length
// checked against what is left. A value of a type the server cannot hold is read past and
// marked unsupported. Throws ProtocolError for an unknown type or a length that does not fit.
RpcParameter readRpcParameter(WireReader& reader);

}  // namespace pensora::tds
