#pragma once

#include "sql/Value.h"
#include "tds/TdsVersion.h"
#include "tds/TypeInfo.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pensora::tds {

// The procedures a client may call by number instead of by name.
enum class ProcId : std::uint16_t {
    None = 0,
    Cursor = 1,
    CursorOpen = 2,
    CursorPrepare = 3,
    CursorExecute = 4,
    CursorPrepExec = 5,
    CursorUnprepare = 6,
    CursorFetch = 7,
    CursorOption = 8,
    CursorClose = 9,
    ExecuteSql = 10,
    Prepare = 11,
    Execute = 12,
    PrepExec = 13,
    PrepExecRpc = 14,
    Unprepare = 15,
};

struct RpcParameter {
    std::string name;  // "@P1"; empty for a parameter passed by position
    bool output = false;
    TypeInfo type;
    // The value as the embedded server holds values: integers (bit, tinyint .. bigint, and
    // decimals of scale 0), doubles (float, real, money, decimals with a scale), UTF-8 text
    // (char types decoded from their collation's code page, n-types from UTF-16; a
    // uniqueidentifier in its canonical form), date-times (to the second). Null for NULL and for
    // a type the server cannot hold (binary, time, xml...): see `supported`.
    sql::Value value;
    bool supported = true;
};

// One call of an RPC request.
struct RpcCall {
    ProcId procId = ProcId::None;
    std::string procName;  // when called by name, as sent
    std::uint16_t options = 0;
    std::vector<RpcParameter> parameters;
};

// Every call of an RPC request (a request may carry several, separated by the batch flag).
// Lengths are checked against what is left and against caps (a parameter's value at most the
// message); throws ProtocolError for a malformed request.
std::vector<RpcCall> decodeRpcRequest(std::span<const std::uint8_t> payload, TdsVersion version);

}  // namespace pensora::tds
