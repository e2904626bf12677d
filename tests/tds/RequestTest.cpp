#include "TdsBytes.h"

#include "tds/ProtocolError.h"
#include "tds/RpcRequest.h"
#include "tds/SqlBatch.h"
#include "tds/TransactionRequest.h"

#include <gtest/gtest.h>

using namespace pensora;
using namespace pensora::tds;
using namespace pensora::tds::test;

namespace {

const TdsVersion v7_1(TdsVersion::v7_1);
const TdsVersion v7_3(TdsVersion::v7_3);
const std::string collation = "09 04 D0 00 34";

Bytes concatenated(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& part : parts)
        append(out, part);
    return out;
}

// An RPC call's head: by procedure number, or by name when `name` is given.
Bytes callHead(std::uint16_t procId, std::string_view name = "")
{
    Bytes out;
    if (name.empty()) {
        put(out, 0xFFFF, 2);
        put(out, procId, 2);
    } else {
        put(out, name.size(), 2);
        append(out, utf16(name));
    }
    put(out, 0, 2);  // options
    return out;
}

Bytes parameter(std::string_view name, std::uint8_t status, const std::string& typeAndValue)
{
    Bytes out = byteLengthText(name);
    out.push_back(status);
    append(out, fromHex(typeAndValue));
    return out;
}

}  // namespace

TEST(SqlBatch, ReadsTheTextAndTheTransactionOfItsHeaders)
{
    SqlBatch batch = decodeSqlBatch(concatenated({allHeaders(0x0102), utf16("select 1")}), v7_3);
    EXPECT_EQ(batch.text, "select 1");
    EXPECT_EQ(batch.transactionDescriptor, 0x0102u);
    EXPECT_EQ(decodeSqlBatch(utf16("select 2"), v7_1).text, "select 2");
    EXPECT_EQ(decodeSqlBatch(fromHex("16 00 00 00 12 00 00 00 02 00 00 00 00 00 00 00 00 00 01 00 00 00 "
                                     "2A 09 3E 09"),
                             v7_3)
                  .text,
              "\xE0\xA4\xAA\xE0\xA4\xBE");
}

TEST(SqlBatch, RefusesInconsistentHeadersAndHalfCharacters)
{
    const char* malformed[] = {
        "16 00 00 00 12 00 00 00 02 00",                                            // total past the message
        "16 00 00 00 40 00 00 00 02 00 00 00 00 00 00 00 00 00 01 00 00 00",       // header past its total
        "0A 00 00 00 04 00 00 00 02 00",                                            // header shorter than itself
        "02 00 00 00",                                                              // total shorter than itself
        "0E 00 00 00 0A 00 00 00 02 00 01 00 00 00",                                // descriptor cut short
        "04 00 00 00 41 00 42",                                                     // odd text
    };
    for (const char* bytes : malformed)
        EXPECT_THROW(decodeSqlBatch(fromHex(bytes), v7_3), ProtocolError) << bytes;
}

TEST(TransactionRequest, ReadsEachKindsPayload)
{
    using Kind = TransactionRequest::Kind;
    struct Case {
        std::string payload;
        Kind kind;
        std::uint8_t isolation;
        std::string name;
        bool beginNext;
    };
    const Case cases[] = {
        {"05 00 02 01 " + utf16Hex("t"), Kind::Begin, 2, "t", false},
        {"05 00 00 00", Kind::Begin, 0, "", false},
        {"07 00 00 01 04 00", Kind::Commit, 4, "", true},
        {"07 00 00 00", Kind::Commit, 0, "", false},
        {"08 00 01 " + utf16Hex("t") + " 00", Kind::Rollback, 0, "t", false},
        {"08 00 00", Kind::Rollback, 0, "", false},  // no flags byte at all
        {"09 00 02 " + utf16Hex("sp"), Kind::Save, 0, "sp", false},
    };
    for (const auto& c : cases) {
        TransactionRequest request = decodeTransactionRequest(concatenated({allHeaders(9), fromHex(c.payload)}), v7_3);
        EXPECT_EQ(request.kind, c.kind) << c.payload;
        EXPECT_EQ(request.transactionDescriptor, 9u);
        EXPECT_EQ(request.isolationLevel, c.isolation) << c.payload;
        EXPECT_EQ(request.name, c.name) << c.payload;
        EXPECT_EQ(request.beginNext, c.beginNext) << c.payload;
    }
    const char* malformed[] = {"03 00", "05 00", "05 00 01 05 41 00", "07 00 00 01", ""};
    for (const char* payload : malformed)
        EXPECT_THROW(decodeTransactionRequest(concatenated({allHeaders(0), fromHex(payload)}), v7_3), ProtocolError)
            << payload;
}

TEST(RpcRequest, ReadsSpExecuteSqlAsDriversSendIt)
{
    Bytes request = concatenated({
        allHeaders(0),
        callHead(static_cast<std::uint16_t>(ProcId::ExecuteSql)),
        parameter("", 0, "E7 FF FF " + collation + " 14 00 00 00 00 00 00 00 14 00 00 00 " + utf16Hex("select @P1") +
                             " 00 00 00 00"),
        parameter("", 0, "E7 0E 00 " + collation + " 0E 00 " + utf16Hex("@P1 int")),
        parameter("@P1", 0, "26 04 04 07 00 00 00"),
        parameter("@out", 1, "26 04 00"),
    });
    std::vector<RpcCall> calls = decodeRpcRequest(request, v7_3);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].procId, ProcId::ExecuteSql);
    ASSERT_EQ(calls[0].parameters.size(), 4u);
    EXPECT_EQ(calls[0].parameters[0].value, sql::Value("select @P1"));
    EXPECT_EQ(calls[0].parameters[0].type.name(), "nvarchar(max)");
    EXPECT_EQ(calls[0].parameters[1].value, sql::Value("@P1 int"));
    EXPECT_EQ(calls[0].parameters[1].type.name(), "nvarchar(7)");
    EXPECT_EQ(calls[0].parameters[2].name, "@P1");
    EXPECT_EQ(calls[0].parameters[2].value, sql::Value(7));
    EXPECT_TRUE(calls[0].parameters[3].output);
    EXPECT_TRUE(calls[0].parameters[3].value.isNull());
}

TEST(RpcRequest, SeveralCallsByNameAndNumberWithTheVersionsSeparator)
{
    Bytes current = concatenated({allHeaders(0), callHead(0, "sp_unprepare"), parameter("", 0, "38 01 00 00 00"),
                                  Bytes{0xFF}, callHead(12), Bytes{0xFE}, callHead(15)});
    std::vector<RpcCall> calls = decodeRpcRequest(current, v7_3);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].procName, "sp_unprepare");
    EXPECT_EQ(calls[0].parameters[0].value, sql::Value(1));
    EXPECT_EQ(calls[1].procId, ProcId::Execute);
    EXPECT_EQ(calls[2].procId, ProcId::Unprepare);

    Bytes old = concatenated({callHead(12), parameter("", 0, "38 01 00 00 00"), Bytes{0x80}, callHead(15)});
    calls = decodeRpcRequest(old, v7_1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].procId, ProcId::Unprepare);
}

// Each parameter type's TYPE_INFO and value, as the embedded server then holds the value.
TEST(RpcRequest, ParameterTypesBecomeServerValues)
{
    struct Case {
        std::string typeAndValue;
        sql::Value value;
        std::string typeName;
        bool supported = true;
    };
    const std::string c = collation;
    const sql::DateTime moment{2026, 12, 5, 14, 3, 9};
    const Case cases[] = {
        {"26 04 04 07 00 00 00", 7, "int"},
        {"26 08 00", sql::Value(), "bigint"},
        {"30 FF", 255, "tinyint"},
        {"34 FE FF", -2, "smallint"},
        {"7F FF FF FF FF FF FF FF 7F", std::int64_t{9223372036854775807}, "bigint"},
        {"32 01", 1, "bit"},
        {"68 01 01 02", 1, "bit"},
        {"3E 00 00 00 00 00 00 F8 3F", 1.5, "float"},
        {"6D 04 04 00 00 00 3F", 0.5, "real"},
        {"6A 09 0A 02 09 01 D2 04 00 00 00 00 00 00", 12.34, "decimal(10,2)"},
        {"6C 05 05 00 05 00 07 00 00 00", -7, "numeric(5,0)"},
        {"37 05 05 00 05 01 07 00 00 00", 7, "decimal(5,0)"},  // the legacy type byte
        {"6E 08 08 00 00 00 00 98 3A 00 00", 1.5, "money"},
        {"3C FF FF FF FF 68 C5 FF FF", -1.5, "money"},
        {"7A 98 3A 00 00", 1.5, "smallmoney"},
        {"A7 0A 00 " + c + " 02 00 E9 80", "\xC3\xA9\xE2\x82\xAC", "varchar(10)"},
        {"A7 FF FF " + c + " 03 00 00 00 00 00 00 00 02 00 00 00 61 62 01 00 00 00 63 00 00 00 00", "abc",
         "varchar(max)"},
        {"A7 FF FF " + c + " FF FF FF FF FF FF FF FF", sql::Value(), "varchar(max)"},
        {"E7 FF FF " + c + " FE FF FF FF FF FF FF FF 04 00 00 00 68 00 69 00 00 00 00 00", "hi", "nvarchar(max)"},
        {"EF 04 00 " + c + " 04 00 61 00 62 00", "ab", "nchar(2)"},
        {"AF 02 00 " + c + " FF FF", sql::Value(), "char(2)"},
        {"27 05 02 61 62", "ab", "varchar(5)"},
        {"23 10 00 00 00 " + c + " 03 00 00 00 61 62 63", "abc", "text"},
        {"63 10 00 00 00 " + c + " 04 00 00 00 68 00 69 00", "hi", "ntext"},
        {"23 10 00 00 00 " + c + " FF FF FF FF", sql::Value(), "text"},
        {"3D 17 B5 00 00 FC 93 E7 00", moment, "datetime"},
        {"6F 04 04 17 B5 4C 03", sql::DateTime{2026, 12, 5, 14, 4, 0}, "smalldatetime"},
        {"28 03 72 4A 0B", sql::DateTime{2026, 12, 5}, "date"},
        {"2A 07 08 80 CC 64 C9 75 72 4A 0B", moment, "datetime2(7)"},
        {"2B 00 08 45 78 00 72 4A 0B 4A 01", moment, "datetimeoffset(0)"},  // 08:33:09 UTC at +05:30
        {"24 10 10 FF 19 96 6F 86 8B 11 D0 B4 2D 00 C0 4F C9 64 FF", "6F9619FF-8B86-D011-B42D-00C04FC964FF",
         "uniqueidentifier"},
        {"1F", sql::Value(), "int"},
        {"29 07 05 00 00 00 00 00", sql::Value(), "time(7)", false},
        {"A5 04 00 02 00 AB CD", sql::Value(), "varbinary(4)", false},
        {"22 10 00 00 00 01 00 00 00 AB", sql::Value(), "image", false},
        {"F1 00 02 00 00 00 00 00 00 00 02 00 00 00 3C 00 00 00 00 00", sql::Value(), "sql_variant", false},  // xml
        {"62 10 00 00 00 06 00 00 00 38 00 2A 00 00 00", sql::Value(), "sql_variant", false},
        // table-valued: two columns, a unique order on the first, two rows
        {"F3 00 00 02 " + utf16Hex("tt") + " 02 00  00 00 00 00 00 00 26 04 00  00 00 00 00 00 00 E7 14 00 " + c +
             " 00  10 01 00 01 00 01 00  01 04 07 00 00 00 04 00 61 00 62 00  01 00 FF FF 00",
         sql::Value(), "sql_variant", false},
    };
    for (const auto& test : cases) {
        // A second parameter after the first shows that the first was read to its end.
        Bytes request = concatenated({allHeaders(0), callHead(10), parameter("@p", 0, test.typeAndValue),
                                      parameter("@next", 0, "26 01 01 05")});
        std::vector<RpcCall> calls;
        ASSERT_NO_THROW(calls = decodeRpcRequest(request, v7_3)) << test.typeAndValue;
        ASSERT_EQ(calls.size(), 1u) << test.typeAndValue;
        ASSERT_EQ(calls[0].parameters.size(), 2u) << test.typeAndValue;
        const RpcParameter& p = calls[0].parameters[0];
        EXPECT_EQ(p.value, test.value) << test.typeAndValue << " gave " << p.value.toText();
        EXPECT_EQ(p.type.name(), test.typeName) << test.typeAndValue;
        EXPECT_EQ(p.supported, test.supported) << test.typeAndValue;
        EXPECT_EQ(calls[0].parameters[1].value, sql::Value(5)) << test.typeAndValue;
    }
}

TEST(RpcRequest, RefusesLengthsOutsideTheMessage)
{
    const std::string c = collation;
    const std::string malformed[] = {
        "26 04 04 07 00",                                                      // value cut short
        "26 03 03 07 00 00",                                                   // INTN of three bytes
        "26 04 02 07 00",                                                      // value longer than its type
        "E7 10 00 " + c + " 20 00 41 00",                                      // USHORT length past the end
        "E7 FF FF " + c + " 00 01 00 00 00 00 00 00 02 00 00 00 41 00 00 00 00 00",  // PLP total past the end
        "E7 FF FF " + c + " FE FF FF FF FF FF FF FF FF FF FF 7F 41 00",        // PLP chunk past the end
        "E7 FF FF " + c + " FE FF FF FF FF FF FF FF 02 00 00 00 41 00",        // no terminating chunk
        "EF FF FF " + c + " 00 00",                                            // nchar cannot be (max)
        "6A 20 0A 02 01 01",                                                   // decimal longer than 17 bytes
        "6A 09 30 02 01 01",                                                   // precision over 38
        "23 10 00 00 00 " + c + " 00 00 00 10 41",                             // text length past the end
        "6F 08 08 FF FF FF 7F 00 00 00 00",                                    // datetime past year 9999
        "3E 00 00 00 00 00 00 F8 7F",                                          // a float that is NaN
        "F3 00 00 00 01 00 00 00 00 00 00 00 F3 00 00 00 FF FF 00 00 00 00",  // table inside a table
        "F3 00 00 00 FF FF 00 02",                                             // no such row token
        "99 00",                                                               // no such type
        "26",                                                                  // TYPE_INFO cut short
    };
    for (const auto& typeAndValue : malformed) {
        Bytes request = concatenated({allHeaders(0), callHead(10), parameter("@p", 0, typeAndValue)});
        EXPECT_THROW(decodeRpcRequest(request, v7_3), ProtocolError) << typeAndValue;
    }
    const Bytes heads[] = {
        fromHex("10 00 41 00"),             // name longer than the message
        fromHex("FF FF 0A"),                // procedure number cut short
        fromHex("FF FF 0A 00"),             // no option flags
        concatenated({callHead(10), fromHex("05 00 41 00")}),  // parameter name past the end
    };
    for (const auto& head : heads)
        EXPECT_THROW(decodeRpcRequest(concatenated({allHeaders(0), head}), v7_3), ProtocolError) << hex(head);
    EXPECT_THROW(decodeRpcRequest(Bytes{}, v7_1), ProtocolError);
}
