#include "tds/TokenWriter.h"

#include "tds/CodePage.h"
#include "tds/ValueEncoder.h"
#include "tds/WireBytes.h"

#include <algorithm>

namespace pensora::tds {

namespace {

namespace Token {
constexpr std::uint8_t ReturnStatus = 0x79;
constexpr std::uint8_t ColumnMetadata = 0x81;
constexpr std::uint8_t Error = 0xAA;
constexpr std::uint8_t Info = 0xAB;
constexpr std::uint8_t ReturnValue = 0xAC;
constexpr std::uint8_t LoginAck = 0xAD;
constexpr std::uint8_t Row = 0xD1;
constexpr std::uint8_t EnvChange = 0xE3;
}  // namespace Token

constexpr std::uint8_t sqlInterface = 1;  // LOGINACK: T-SQL
constexpr std::uint16_t nullableFlag = 0x0001;
constexpr std::uint16_t noMetadata = 0xFFFF;
constexpr std::uint8_t outputParameterStatus = 0x01;

using Bytes = std::vector<std::uint8_t>;

// B_VARCHAR: a byte of UTF-16 code units, then the text (cut at 255 units).
void appendByteLengthText(Bytes& out, std::string_view text)
{
    std::size_t at = out.size();
    out.push_back(0);
    CodePage::appendUtf16(out, text);
    std::size_t units = std::min<std::size_t>((out.size() - at - 1) / 2, 255);
    out.resize(at + 1 + units * 2);
    out[at] = static_cast<std::uint8_t>(units);
}

// US_VARCHAR, cut at `maxUnits` code units.
void appendShortLengthText(Bytes& out, std::string_view text, std::size_t maxUnits)
{
    std::size_t at = out.size();
    out.resize(at + 2);
    CodePage::appendUtf16(out, text);
    std::size_t units = std::min((out.size() - at - 2) / 2, maxUnits);
    out.resize(at + 2 + units * 2);
    patchLittleEndian16(out, at, units);
}

// A token with a USHORT length after its type byte: the length is written once the content is.
class LengthPrefixedToken {
public:
    LengthPrefixedToken(Bytes& out, std::uint8_t token) : out_(out)
    {
        out_.push_back(token);
        at_ = out_.size();
        out_.resize(at_ + 2);
    }
    ~LengthPrefixedToken() { patchLittleEndian16(out_, at_, out_.size() - at_ - 2); }
    LengthPrefixedToken(const LengthPrefixedToken&) = delete;
    LengthPrefixedToken& operator=(const LengthPrefixedToken&) = delete;

private:
    Bytes& out_;
    std::size_t at_ = 0;
};

}  // namespace

TokenWriter::TokenWriter(TdsVersion version) : version_(version) {}

void TokenWriter::loginAck(std::string_view programName)
{
    LengthPrefixedToken token(bytes_, Token::LoginAck);
    bytes_.push_back(sqlInterface);
    appendBigEndian(bytes_, version_.wire());
    appendByteLengthText(bytes_, programName);
    const std::uint8_t version[] = {10, 50, 0x06, 0x40};  // 10.50.1600, the build big-endian
    bytes_.insert(bytes_.end(), std::begin(version), std::end(version));
}

void TokenWriter::envChange(EnvChange type, std::string_view newValue, std::string_view oldValue)
{
    LengthPrefixedToken token(bytes_, Token::EnvChange);
    bytes_.push_back(static_cast<std::uint8_t>(type));
    appendByteLengthText(bytes_, newValue);
    appendByteLengthText(bytes_, oldValue);
}

void TokenWriter::envChangeCollation()
{
    LengthPrefixedToken token(bytes_, Token::EnvChange);
    bytes_.push_back(static_cast<std::uint8_t>(EnvChange::Collation));
    bytes_.push_back(sizeof serverCollation);
    bytes_.insert(bytes_.end(), std::begin(serverCollation), std::end(serverCollation));
    bytes_.push_back(0);
}

void TokenWriter::envChangeTransaction(EnvChange type, std::uint64_t descriptor)
{
    LengthPrefixedToken token(bytes_, Token::EnvChange);
    bytes_.push_back(static_cast<std::uint8_t>(type));
    bool begins = type == EnvChange::BeginTransaction;
    if (!begins)
        bytes_.push_back(0);
    bytes_.push_back(8);
    appendLittleEndian(bytes_, descriptor);
    if (begins)
        bytes_.push_back(0);
}

void TokenWriter::message(const ServerMessage& message)
{
    LengthPrefixedToken token(bytes_, message.severity <= 10 ? Token::Info : Token::Error);
    appendLittleEndian(bytes_, message.number);
    bytes_.push_back(message.state);
    bytes_.push_back(message.severity);
    // The whole token must fit its USHORT length: a very long text is cut.
    appendShortLengthText(bytes_, message.text, 30000);
    appendByteLengthText(bytes_, message.serverName);
    appendByteLengthText(bytes_, message.procName);
    if (version_.hasAllHeaders())
        appendLittleEndian(bytes_, message.line);
    else
        appendLittleEndian(bytes_, static_cast<std::uint16_t>(message.line));
}

void TokenWriter::columnMetadata(const std::vector<ResultColumn>& columns)
{
    bytes_.push_back(Token::ColumnMetadata);
    if (columns.empty()) {
        appendLittleEndian(bytes_, version_.hasAllHeaders() ? noMetadata : std::uint16_t{0});
        return;
    }
    appendLittleEndian(bytes_, static_cast<std::uint16_t>(columns.size()));
    ValueEncoder encoder(version_);
    for (const auto& column : columns) {
        if (version_.hasAllHeaders())
            appendLittleEndian(bytes_, std::uint32_t{0});  // user type
        else
            appendLittleEndian(bytes_, std::uint16_t{0});
        appendLittleEndian(bytes_, nullableFlag);
        encoder.typeInfo(bytes_, column.type);
        encoder.tableName(bytes_, column.type);
        appendByteLengthText(bytes_, column.name);
    }
}

void TokenWriter::row(const std::vector<ResultColumn>& columns, const std::vector<const sql::Value*>& values)
{
    std::size_t start = bytes_.size();
    try {
        bytes_.push_back(Token::Row);
        ValueEncoder encoder(version_);
        static const sql::Value null;
        for (std::size_t i = 0; i < columns.size(); ++i)
            encoder.value(bytes_, columns[i].type, i < values.size() && values[i] ? *values[i] : null);
    } catch (...) {
        bytes_.resize(start);
        throw;
    }
}

void TokenWriter::done(DoneToken token, std::uint16_t status, std::uint16_t command, std::uint64_t rowCount)
{
    bytes_.push_back(static_cast<std::uint8_t>(token));
    appendLittleEndian(bytes_, status);
    appendLittleEndian(bytes_, command);
    if (!(status & DoneStatus::Count))
        rowCount = 0;
    if (version_.hasAllHeaders())
        appendLittleEndian(bytes_, rowCount);
    else
        appendLittleEndian(bytes_, static_cast<std::uint32_t>(std::min<std::uint64_t>(rowCount, 0xFFFFFFFF)));
}

void TokenWriter::returnStatus(std::int32_t status)
{
    bytes_.push_back(Token::ReturnStatus);
    appendLittleEndian(bytes_, status);
}

void TokenWriter::returnValue(std::uint16_t ordinal, std::string_view name, const TypeInfo& type,
                              const sql::Value& value)
{
    std::size_t start = bytes_.size();
    try {
        bytes_.push_back(Token::ReturnValue);
        appendLittleEndian(bytes_, ordinal);
        appendByteLengthText(bytes_, name);
        bytes_.push_back(outputParameterStatus);
        if (version_.hasAllHeaders())
            appendLittleEndian(bytes_, std::uint32_t{0});
        else
            appendLittleEndian(bytes_, std::uint16_t{0});
        appendLittleEndian(bytes_, nullableFlag);
        ValueEncoder encoder(version_);
        encoder.typeInfo(bytes_, type);
        encoder.value(bytes_, type, value);
    } catch (...) {
        bytes_.resize(start);
        throw;
    }
}

}  // namespace pensora::tds
