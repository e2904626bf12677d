#pragma once

#include <cstdint>
#include <optional>

namespace pensora::tds {

// The TDS version of a session: what the client asked for in its LOGIN7, at most 7.3 (SQL Server
// 2008 R2), which the server answers in LOGINACK. Clients of 7.1 and 7.2 get the token stream of
// their own version.
class TdsVersion {
public:
    static constexpr std::uint32_t v7_1 = 0x71000001;
    static constexpr std::uint32_t v7_2 = 0x72090002;
    static constexpr std::uint32_t v7_3 = 0x730B0003;  // 7.3B
    static constexpr std::uint32_t v7_4 = 0x74000004;

    // The version answered to a client asking for `requested` (LOGIN7's TDSVersion as a number):
    // the same for 7.1 to 7.3, 7.3 for 7.4 and later; empty below 7.1.
    static std::optional<TdsVersion> answerFor(std::uint32_t requested);

    constexpr explicit TdsVersion(std::uint32_t wire = v7_3) : wire_(wire) {}
    std::uint32_t wire() const { return wire_; }
    // 7.2 and later: ALL_HEADERS before batches and RPCs, 8-byte DONE row counts, (max) types
    // as partially length-prefixed data.
    bool hasAllHeaders() const { return wire_ >= v7_2; }
    bool hasPlp() const { return wire_ >= v7_2; }
    // 7.3 and later: date, time, datetime2, datetimeoffset.
    bool hasDateTypes() const { return wire_ >= 0x730A0003; }

private:
    std::uint32_t wire_;
};

}  // namespace pensora::tds
