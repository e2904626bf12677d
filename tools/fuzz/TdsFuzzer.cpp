// libFuzzer target: any bytes as what a TDS client sends. The first byte picks the part under
// test and the session's version; the rest is the input. A client's bytes the codec cannot take
// must end in ProtocolError, never in a crash, a read past the input or an allocation out of
// proportion to it; a value the server decoded must travel back unchanged.
#include "tds/Login7.h"
#include "tds/Packet.h"
#include "tds/Prelogin.h"
#include "tds/ProtocolError.h"
#include "tds/RpcParameterReader.h"
#include "tds/RpcRequest.h"
#include "tds/SqlBatch.h"
#include "tds/TokenWriter.h"
#include "tds/TransactionRequest.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

using namespace pensora;
using namespace pensora::tds;

namespace {

using Bytes = std::span<const std::uint8_t>;

enum class Part { Reader, Prelogin, Login7, Batch, Rpc, Transaction, RpcRoundTrip, Row };

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void decodeMessage(const Message& message, TdsVersion version)
{
    switch (message.type) {
    case PacketType::Prelogin: decodePrelogin(message.payload); break;
    case PacketType::Login7: decodeLogin7(message.payload); break;
    case PacketType::SqlBatch: decodeSqlBatch(message.payload, version); break;
    case PacketType::Rpc: decodeRpcRequest(message.payload, version); break;
    case PacketType::TransactionManager: decodeTransactionRequest(message.payload, version); break;
    default: break;
    }
}

// The bytes arrive in pieces whose sizes the input's first bytes choose; every message taken
// out is decoded as the session would, and no message holds more than arrived.
void readMessages(Bytes input, TdsVersion version)
{
    if (input.size() < 2)
        return;
    std::size_t piece = input[0] % 64 + 1;
    MessageReader reader(minPacketSize + input[1] % 8 * 512, 64 * 1024);
    input = input.subspan(2);
    const std::size_t fed = input.size();
    std::size_t payloads = 0;
    while (!input.empty()) {
        std::size_t size = std::min(piece, input.size());
        try {
            reader.feed(input.first(size));
        } catch (const ProtocolError&) {
            return;
        }
        input = input.subspan(size);
        reader.takeAttention();
        while (auto message = reader.next()) {
            payloads += message->payload.size();
            try {
                decodeMessage(*message, version);
            } catch (const ProtocolError&) {
            }
        }
    }
    (void)reader.midMessage();
    check(payloads <= fed);
}

bool roundTrips(TypeInfo::Kind kind)
{
    using Kind = TypeInfo::Kind;
    switch (kind) {
    case Kind::TinyInt:
    case Kind::SmallInt:
    case Kind::Int:
    case Kind::BigInt:
    case Kind::Bit:
    case Kind::Real:
    case Kind::Float:
    case Kind::NVarChar:
    case Kind::NChar:
    case Kind::NText:
    case Kind::DateTime:
    case Kind::SmallDateTime:
    case Kind::Date:
    case Kind::UniqueIdentifier: return true;
    default: return false;
    }
}

// Every value the server took from an RPC goes back (as a RETURNVALUE) in its own type and
// reads the same again. Texts go back as nvarchar(max), the room a decoded value may need.
void roundTripParameters(Bytes input)
{
    std::vector<RpcCall> calls;
    try {
        calls = decodeRpcRequest(input, TdsVersion(TdsVersion::v7_3));
    } catch (const ProtocolError&) {
        return;
    }
    for (const auto& call : calls) {
        for (const auto& parameter : call.parameters) {
            if (!parameter.supported || !roundTrips(parameter.type.kind))
                continue;
            TypeInfo type = parameter.type;
            if (type.kind == TypeInfo::Kind::NChar || type.kind == TypeInfo::Kind::NText)
                type.kind = TypeInfo::Kind::NVarChar;
            if (type.kind == TypeInfo::Kind::NVarChar)
                type.length = -1;
            TokenWriter writer;
            try {
                writer.returnValue(1, "", type, parameter.value);
            } catch (const ValueConversionError&) {
                // A datetime the embedded server cannot hold (before 1753) is the only refusal.
                check(type.kind == TypeInfo::Kind::DateTime || type.kind == TypeInfo::Kind::SmallDateTime ||
                      type.kind == TypeInfo::Kind::Date);
                continue;
            }
            // RETURNVALUE: token, ordinal, empty name, status, user type, flags; then TYPE_INFO
            // and the value, laid out as a parameter's.
            std::vector<std::uint8_t> asParameter{0, 0};
            asParameter.insert(asParameter.end(), writer.bytes().begin() + 11, writer.bytes().end());
            WireReader reader(asParameter);
            RpcParameter again = readRpcParameter(reader);
            check(reader.atEnd());
            check(again.value == parameter.value);
        }
    }
}

// Text from the input, cut at NULs, written into a row of every column type: a value that
// does not fit is refused with nothing written. A few values an input: each refusal is an
// exception, slow under the sanitizers.
void writeRows(Bytes input, TdsVersion version)
{
    using Kind = TypeInfo::Kind;
    std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    std::vector<ResultColumn> columns;
    for (Kind kind : {Kind::TinyInt, Kind::SmallInt, Kind::Int, Kind::BigInt, Kind::Bit, Kind::Real, Kind::Float,
                      Kind::Decimal, Kind::Money, Kind::SmallMoney, Kind::Char, Kind::VarChar, Kind::NChar,
                      Kind::NVarChar, Kind::DateTime, Kind::SmallDateTime, Kind::Date, Kind::DateTime2,
                      Kind::UniqueIdentifier}) {
        TypeInfo type;
        type.kind = kind;
        type.length = kind == Kind::VarChar ? -1 : 5;
        type.precision = 38;
        type.scale = 3;
        columns.push_back({"c", type});
    }
    TokenWriter writer(version);
    writer.columnMetadata(columns);
    for (int values = 0; values < 8 && !text.empty(); ++values) {
        std::size_t end = std::min(text.find('\0'), text.size());
        sql::Value value(std::string(text.substr(0, end)));
        text.remove_prefix(std::min(end + 1, text.size()));
        for (const auto& column : columns) {
            std::size_t before = writer.bytes().size();
            try {
                writer.row({column}, {&value});
            } catch (const ValueConversionError&) {
                check(writer.bytes().size() == before);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    auto part = static_cast<Part>(data[0] & 0x07);
    const std::uint32_t versions[] = {TdsVersion::v7_1, TdsVersion::v7_2, TdsVersion::v7_3, TdsVersion::v7_4};
    TdsVersion version = *TdsVersion::answerFor(versions[data[0] >> 3 & 0x03]);
    Bytes input(data + 1, size - 1);
    try {
        switch (part) {
        case Part::Reader: readMessages(input, version); break;
        case Part::Prelogin: decodePrelogin(input); break;
        case Part::Login7: decodeLogin7(input); break;
        case Part::Batch: decodeSqlBatch(input, version); break;
        case Part::Rpc: decodeRpcRequest(input, version); break;
        case Part::Transaction: decodeTransactionRequest(input, version); break;
        case Part::RpcRoundTrip: roundTripParameters(input); break;
        case Part::Row: writeRows(input, version); break;
        }
    } catch (const ProtocolError&) {
    }
    return 0;
}
