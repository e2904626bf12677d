#include "tds/TransactionRequest.h"

#include "tds/AllHeaders.h"
#include "tds/ProtocolError.h"

#include <string>

namespace pensora::tds {

namespace {

using Kind = TransactionRequest::Kind;

void readEnd(WireReader& reader, TransactionRequest& request)
{
    request.name = reader.byteLengthText();
    // Some clients end the request after the name; no flags means no new transaction.
    std::uint8_t flags = reader.atEnd() ? 0 : reader.u8();
    request.beginNext = (flags & 0x01) != 0;
    if (request.beginNext) {
        request.isolationLevel = reader.u8();
        reader.byteLengthText();  // the new transaction's name; the session names none
    }
}

}  // namespace

TransactionRequest decodeTransactionRequest(std::span<const std::uint8_t> payload, TdsVersion version)
{
    WireReader reader(payload);
    TransactionRequest request;
    if (version.hasAllHeaders())
        request.transactionDescriptor = readAllHeaders(reader);
    std::uint16_t type = reader.u16();
    switch (static_cast<Kind>(type)) {
    case Kind::GetDtcAddress: reader.skip(reader.u16()); break;
    case Kind::Propagate: reader.skip(reader.u16()); break;
    case Kind::Promote: break;
    case Kind::Begin:
        request.isolationLevel = reader.u8();
        request.name = reader.byteLengthText();
        break;
    case Kind::Commit:
    case Kind::Rollback: readEnd(reader, request); break;
    case Kind::Save: request.name = reader.byteLengthText(); break;
    default: throw ProtocolError("unknown transaction manager request " + std::to_string(type));
    }
    request.kind = static_cast<Kind>(type);
    return request;
}

}  // namespace pensora::tds
