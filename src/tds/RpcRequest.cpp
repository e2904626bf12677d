#include "tds/RpcRequest.h"

#include "tds/AllHeaders.h"
#include "tds/ProtocolError.h"
#include "tds/RpcParameterReader.h"

namespace pensora::tds {

namespace {

constexpr std::uint16_t procIdMarker = 0xFFFF;
constexpr std::uint8_t noExecFlag = 0xFE;
constexpr std::size_t mostParameters = 2100;  // SQL Server's own limit

bool endsCall(std::uint8_t flag, TdsVersion version)
{
    return flag == (version.hasAllHeaders() ? 0xFF : 0x80) || flag == noExecFlag;
}

RpcCall readCall(WireReader& reader, TdsVersion version)
{
    RpcCall call;
    std::uint16_t nameLength = reader.u16();
    if (nameLength == procIdMarker)
        call.procId = static_cast<ProcId>(reader.u16());
    else
        call.procName = reader.utf16(nameLength);
    call.options = reader.u16();
    while (!reader.atEnd()) {
        if (endsCall(reader.peek(), version)) {
            reader.u8();
            break;
        }
        if (call.parameters.size() == mostParameters)
            throw ProtocolError("RPC call with more than 2100 parameters");
        call.parameters.push_back(readRpcParameter(reader));
    }
    return call;
}

}  // namespace

std::vector<RpcCall> decodeRpcRequest(std::span<const std::uint8_t> payload, TdsVersion version)
{
    WireReader reader(payload);
    if (version.hasAllHeaders())
        readAllHeaders(reader);
    std::vector<RpcCall> calls;
    do
        calls.push_back(readCall(reader, version));
    while (!reader.atEnd());
    return calls;
}

}  // namespace pensora::tds
