#include "TdsBytes.h"

#include "tds/TokenWriter.h"

#include <gtest/gtest.h>

using namespace pensora;
using namespace pensora::tds;
using namespace pensora::tds::test;

namespace {

constexpr const char* collation = "09 04 D0 00 34";

TypeInfo typeOf(TypeInfo::Kind kind, int length = 0, int precision = 0, int scale = 0)
{
    TypeInfo type;
    type.kind = kind;
    type.length = length;
    type.precision = precision;
    type.scale = scale;
    return type;
}

std::string joined(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const auto& part : parts)
        out += std::string(out.empty() ? "" : " ") + part;
    return out;
}

}  // namespace

TEST(TokenWriter, LoginAnswerIsLoginAckThenEnvironment)
{
    TokenWriter writer(TdsVersion(TdsVersion::v7_3));
    writer.loginAck();
    writer.envChange(EnvChange::Database, "master", "");
    writer.envChangeCollation();
    writer.envChange(EnvChange::Language, "us_english", "");
    writer.envChange(EnvChange::PacketSize, "4096", "4096");
    writer.done(DoneToken::Done, DoneStatus::Final, DoneCommand::None);
    EXPECT_EQ(hex(writer.bytes()),
              joined({"AD 32 00 01 73 0B 00 03 14", utf16Hex("Microsoft SQL Server"), "0A 32 06 40",
                      "E3 0F 00 01 06", utf16Hex("master"), "00",  //
                      "E3 08 00 07 05", collation, "00",          //
                      "E3 17 00 02 0A", utf16Hex("us_english"), "00",
                      "E3 13 00 04 04", utf16Hex("4096"), "04", utf16Hex("4096"),
                      "FD 00 00 00 00 00 00 00 00 00 00 00 00"}));
}

TEST(TokenWriter, LoginAckCarriesTheSessionsVersion)
{
    TokenWriter writer(TdsVersion(TdsVersion::v7_1));
    writer.loginAck("X");
    EXPECT_EQ(hex(writer.bytes()), "AD 0C 00 01 71 00 00 01 01 58 00 0A 32 06 40");
}

TEST(TokenWriter, TransactionEnvChangesCarryTheDescriptorOnTheirSide)
{
    TokenWriter writer;
    writer.envChangeTransaction(EnvChange::BeginTransaction, 0x0102030405060708);
    writer.envChangeTransaction(EnvChange::CommitTransaction, 0x0102030405060708);
    writer.envChangeTransaction(EnvChange::RollbackTransaction, 1);
    EXPECT_EQ(hex(writer.bytes()), joined({"E3 0B 00 08 08 08 07 06 05 04 03 02 01 00",
                                            "E3 0B 00 09 00 08 08 07 06 05 04 03 02 01",
                                            "E3 0B 00 0A 00 08 01 00 00 00 00 00 00 00"}));
}

TEST(TokenWriter, MessagesAreErrorsAboveSeverityTenWithTheVersionsLineNumber)
{
    ServerMessage error{208, 1, 16, "Invalid object name 'x'.", "PENSORA", "", 3};
    ServerMessage info{5701, 2, 10, "Hi", "S", "p", 1};
    const std::string errorBody =
        joined({"D0 00 00 00 01 10 18 00", utf16Hex("Invalid object name 'x'."), "07", utf16Hex("PENSORA"), "00"});

    TokenWriter current(TdsVersion(TdsVersion::v7_3));
    current.message(error);
    current.message(info);
    EXPECT_EQ(hex(current.bytes()), joined({"AA 4C 00", errorBody, "03 00 00 00",  //
                                             "AB 16 00 45 16 00 00 02 0A 02 00", utf16Hex("Hi"), "01",
                                             utf16Hex("S"), "01", utf16Hex("p"), "01 00 00 00"}));

    TokenWriter old(TdsVersion(TdsVersion::v7_1));
    old.message(error);
    EXPECT_EQ(hex(old.bytes()), joined({"AA 4A 00", errorBody, "03 00"}));
}

TEST(TokenWriter, DoneCountsAreEightBytesFromSevenTwo)
{
    struct Case {
        std::uint32_t version;
        std::uint16_t status;
        const char* expected;
    };
    const Case cases[] = {
        {TdsVersion::v7_3, DoneStatus::Count, "FD 10 00 C1 00 03 00 00 00 00 00 00 00"},
        {TdsVersion::v7_1, DoneStatus::Count, "FD 10 00 C1 00 03 00 00 00"},
        {TdsVersion::v7_3, DoneStatus::More, "FD 01 00 C1 00 00 00 00 00 00 00 00 00"},  // no count bit
    };
    for (const auto& c : cases) {
        TokenWriter writer{TdsVersion(c.version)};
        writer.done(DoneToken::Done, c.status, DoneCommand::Select, 3);
        EXPECT_EQ(hex(writer.bytes()), c.expected) << std::hex << c.version;
    }
}

TEST(TokenWriter, ReturnStatusAndReturnValueOfAPreparedHandle)
{
    TokenWriter writer;
    writer.returnStatus(0);
    writer.returnValue(0, "@handle", typeOf(TypeInfo::Kind::Int), sql::Value(1));
    writer.done(DoneToken::DoneProc, DoneStatus::Final, DoneCommand::Execute);
    EXPECT_EQ(hex(writer.bytes()), joined({"79 00 00 00 00",  //
                                            "AC 00 00 07", utf16Hex("@handle"), "01 00 00 00 00 01 00 26 04 04 01 00 00 00",
                                            "FE 00 00 E0 00 00 00 00 00 00 00 00 00"}));
}

TEST(TokenWriter, NoColumnsIsTheNoMetadataMarker)
{
    TokenWriter writer;
    writer.columnMetadata({});
    EXPECT_EQ(hex(writer.bytes()), "81 FF FF");
}

// One column of each type: its COLMETADATA entry's TYPE_INFO and the value in the ROW.
TEST(TokenWriter, OneRowOfEveryColumnType)
{
    using Kind = TypeInfo::Kind;
    struct Case {
        std::uint32_t version;
        TypeInfo type;
        sql::Value value;
        std::string typeInfo;
        std::string data;
    };
    const std::string c = collation;
    const Case cases[] = {
        {TdsVersion::v7_3, typeOf(Kind::Int), 42, "26 04", "04 2A 00 00 00"},
        {TdsVersion::v7_3, typeOf(Kind::SmallInt), -2, "26 02", "02 FE FF"},
        {TdsVersion::v7_3, typeOf(Kind::TinyInt), 255, "26 01", "01 FF"},
        {TdsVersion::v7_3, typeOf(Kind::BigInt), std::int64_t{1} << 40, "26 08", "08 00 00 00 00 00 01 00 00"},
        {TdsVersion::v7_3, typeOf(Kind::Int), sql::Value(), "26 04", "00"},
        {TdsVersion::v7_3, typeOf(Kind::Bit), 7, "68 01", "01 01"},
        {TdsVersion::v7_3, typeOf(Kind::Float), 1.5, "6D 08", "08 00 00 00 00 00 00 F8 3F"},
        {TdsVersion::v7_3, typeOf(Kind::Real), 0.5, "6D 04", "04 00 00 00 3F"},
        {TdsVersion::v7_3, typeOf(Kind::Decimal, 0, 10, 2), 12.34, "6A 09 0A 02", "09 01 D2 04 00 00 00 00 00 00"},
        {TdsVersion::v7_3, typeOf(Kind::Numeric, 0, 5, 0), "-7", "6C 05 05 00", "05 00 07 00 00 00"},
        {TdsVersion::v7_3, typeOf(Kind::Decimal, 0, 38, 2), "-0.005", "6A 11 26 02",
         "11 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},  // rounds away from zero
        {TdsVersion::v7_3, typeOf(Kind::Money, 0, 19, 4), 1.5, "6E 08", "08 00 00 00 00 98 3A 00 00"},
        {TdsVersion::v7_3, typeOf(Kind::Char, 4), "ab", "AF 04 00 " + c, "04 00 61 62 20 20"},
        {TdsVersion::v7_3, typeOf(Kind::VarChar, 10), "\xC3\xA9\xE2\x82\xAC", "A7 0A 00 " + c, "02 00 E9 80"},
        {TdsVersion::v7_3, typeOf(Kind::VarChar, 10), "", "A7 0A 00 " + c, "00 00"},
        {TdsVersion::v7_3, typeOf(Kind::VarChar, 10), sql::Value(), "A7 0A 00 " + c, "FF FF"},
        {TdsVersion::v7_3, typeOf(Kind::NChar, 3), "x", "EF 06 00 " + c, "06 00 78 00 20 00 20 00"},
        {TdsVersion::v7_3, typeOf(Kind::NVarChar, 5), 12, "E7 0A 00 " + c, "04 00 31 00 32 00"},
        {TdsVersion::v7_3, typeOf(Kind::NVarChar, -1), "hi", "E7 FF FF " + c,
         "04 00 00 00 00 00 00 00 04 00 00 00 68 00 69 00 00 00 00 00"},
        {TdsVersion::v7_3, typeOf(Kind::VarChar, -1), "", "A7 FF FF " + c, "00 00 00 00 00 00 00 00 00 00 00 00"},
        {TdsVersion::v7_3, typeOf(Kind::NVarChar, -1), sql::Value(), "E7 FF FF " + c, "FF FF FF FF FF FF FF FF"},
        {TdsVersion::v7_3, typeOf(Kind::DateTime), sql::DateTime{2026, 12, 5, 14, 3, 9}, "6F 08",
         "08 17 B5 00 00 FC 93 E7 00"},
        {TdsVersion::v7_3, typeOf(Kind::SmallDateTime), sql::DateTime{2026, 12, 5, 14, 3, 40}, "6F 04",
         "04 17 B5 4C 03"},  // to the nearest minute
        {TdsVersion::v7_3, typeOf(Kind::Date), sql::DateTime{2026, 12, 5}, "28", "03 72 4A 0B"},
        {TdsVersion::v7_3, typeOf(Kind::Date), "2026-12-05", "28", "03 72 4A 0B"},
        // Down-level clients get what SQL Server sends them.
        {TdsVersion::v7_2, typeOf(Kind::Date), sql::DateTime{2026, 12, 5}, "E7 14 00 " + c,
         "14 00 " + utf16Hex("2026-12-05")},
        {TdsVersion::v7_1, typeOf(Kind::NVarChar, -1), "hi", "63 FE FF FF 7F " + c + " 00 00",
         "10 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 00 00 00 00 00 00 00 00 04 00 00 00 68 00 69 00"},
        {TdsVersion::v7_1, typeOf(Kind::VarChar, -1), sql::Value(), "23 FF FF FF 7F " + c + " 00 00", "00"},
    };
    for (const auto& test : cases) {
        TokenWriter writer{TdsVersion(test.version)};
        std::vector<ResultColumn> columns{{"c", test.type}};
        writer.columnMetadata(columns);
        writer.row(columns, {&test.value});
        std::string userType = test.version >= TdsVersion::v7_2 ? "00 00 00 00" : "00 00";
        EXPECT_EQ(hex(writer.bytes()),
                  joined({"81 01 00", userType, "01 00", test.typeInfo, "01 63 00 D1", test.data}))
            << test.type.name() << " " << test.value.toText() << " to " << std::hex << test.version;
    }
}

TEST(TokenWriter, ValueThatCannotBeItsColumnsTypeWritesNothing)
{
    using Kind = TypeInfo::Kind;
    struct Case {
        TypeInfo type;
        sql::Value value;
        std::int32_t number;
    };
    const Case cases[] = {
        {typeOf(Kind::Int), "abc", 245},
        {typeOf(Kind::Int), std::int64_t{3000000000}, 8115},
        {typeOf(Kind::TinyInt), -1, 8115},
        {typeOf(Kind::Decimal, 0, 5, 2), 1000, 8115},
        {typeOf(Kind::Decimal, 0, 5, 2), "999.996", 8115},
        {typeOf(Kind::Float), "1,5", 245},
        {typeOf(Kind::DateTime), "not a date", 241},
        {typeOf(Kind::Int), sql::DateTime{2026, 1, 1}, 529},
    };
    for (const auto& c : cases) {
        TokenWriter writer;
        std::vector<ResultColumn> columns{{"ok", typeOf(Kind::Int)}, {"bad", c.type}};
        writer.columnMetadata(columns);
        std::size_t before = writer.bytes().size();
        sql::Value fine(1);
        try {
            writer.row(columns, {&fine, &c.value});
            ADD_FAILURE() << c.value.toText() << " accepted as " << c.type.name();
        } catch (const ValueConversionError& error) {
            EXPECT_EQ(error.number(), c.number) << error.what();
        }
        EXPECT_EQ(writer.bytes().size(), before) << c.value.toText();
    }
}
