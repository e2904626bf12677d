#pragma once

#include "sql/Value.h"
#include "tds/TdsVersion.h"
#include "tds/TypeInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pensora::tds {

// ENVCHANGE types the server sends.
enum class EnvChange : std::uint8_t {
    Database = 1,
    Language = 2,
    PacketSize = 4,
    Collation = 7,
    BeginTransaction = 8,
    CommitTransaction = 9,
    RollbackTransaction = 10,
    ResetConnectionAck = 18,
};

enum class DoneToken : std::uint8_t { Done = 0xFD, DoneProc = 0xFE, DoneInProc = 0xFF };

// DONE status bits.
namespace DoneStatus {
inline constexpr std::uint16_t Final = 0x00;
inline constexpr std::uint16_t More = 0x01;
inline constexpr std::uint16_t Error = 0x02;
inline constexpr std::uint16_t InTransaction = 0x04;
inline constexpr std::uint16_t Count = 0x10;
inline constexpr std::uint16_t Attention = 0x20;
inline constexpr std::uint16_t ServerError = 0x100;
}  // namespace DoneStatus

// DONE CurCmd values: the kind of statement that ended.
namespace DoneCommand {
inline constexpr std::uint16_t None = 0x00;
inline constexpr std::uint16_t Select = 0xC1;
inline constexpr std::uint16_t Insert = 0xC3;
inline constexpr std::uint16_t Delete = 0xC4;
inline constexpr std::uint16_t Update = 0xC5;
inline constexpr std::uint16_t Execute = 0xE0;
inline constexpr std::uint16_t BeginTransaction = 0xD4;
inline constexpr std::uint16_t CommitTransaction = 0xD5;
inline constexpr std::uint16_t RollbackTransaction = 0xD6;
inline constexpr std::uint16_t Set = 0xB9;  // SET and other statements without rows
}  // namespace DoneCommand

// An INFO or ERROR token's content, as SQL Server fills it.
struct ServerMessage {
    std::int32_t number = 0;
    std::uint8_t state = 1;
    std::uint8_t severity = 16;  // 10 and below: INFO; above: ERROR
    std::string text;
    std::string serverName;
    std::string procName;
    std::int32_t line = 1;
};

struct ResultColumn {
    std::string name;
    TypeInfo type;
};

// Builds a token stream in a byte buffer for the session's TdsVersion; the session hands the
// bytes to a PacketWriter as they grow.
class TokenWriter {
public:
    explicit TokenWriter(TdsVersion version = TdsVersion());
    void setVersion(TdsVersion version) { version_ = version; }

    std::vector<std::uint8_t>& bytes() { return bytes_; }
    void clear() { bytes_.clear(); }

    // LOGINACK: SQL interface, the session's TDS version, the program name and version 10.50.1600.
    void loginAck(std::string_view programName = "Microsoft SQL Server");
    // A string-valued ENVCHANGE (Database, Language, PacketSize as its decimal text).
    void envChange(EnvChange type, std::string_view newValue, std::string_view oldValue);
    // The collation ENVCHANGE: new value the server's collation, old value empty.
    void envChangeCollation();
    // Begin (new descriptor, old empty), Commit and Rollback (new empty, old descriptor).
    void envChangeTransaction(EnvChange type, std::uint64_t descriptor);
    // INFO (severity 10 and below) or ERROR.
    void message(const ServerMessage& message);
    // COLMETADATA for the columns (7.2+: no metadata marker 0xFFFF for none).
    void columnMetadata(const std::vector<ResultColumn>& columns);
    // A ROW: each value written as its column's type. Throws ValueConversionError, having
    // written nothing, when a value cannot be that type.
    void row(const std::vector<ResultColumn>& columns, const std::vector<const sql::Value*>& values);
    // DONE, DONEPROC or DONEINPROC; the count is written only with DoneStatus::Count set.
    void done(DoneToken token, std::uint16_t status, std::uint16_t command, std::uint64_t rowCount = 0);
    void returnStatus(std::int32_t status);
    // A RETURNVALUE of an output parameter (the handle of sp_prepare).
    void returnValue(std::uint16_t ordinal, std::string_view name, const TypeInfo& type, const sql::Value& value);

private:
    TdsVersion version_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace pensora::tds
