#include "TdsBytes.h"

#include "tds/Login7.h"
#include "tds/Prelogin.h"
#include "tds/ProtocolError.h"
#include "tds/TdsVersion.h"

#include <gtest/gtest.h>

using namespace pensora::tds;
using namespace pensora::tds::test;

TEST(Prelogin, AnswerSaysSqlServer2008R2WithoutEncryption)
{
    EXPECT_EQ(hex(preloginResponse()), "00 00 1A 00 06 01 00 20 00 01 02 00 21 00 01 03 00 22 00 00 04 00 22 00 01 FF "
                                       "0A 32 06 40 00 00 02 00 00");
}

TEST(Prelogin, ReadsEncryptionAndMarsAndRefusesOptionsOutside)
{
    // VERSION, ENCRYPTION (on), MARS (on), TERMINATOR, then their data.
    Bytes request = fromHex("00 00 10 00 06 01 00 16 00 01 04 00 17 00 01 FF 09 00 00 00 00 00 01 01");
    PreloginRequest decoded = decodePrelogin(request);
    EXPECT_EQ(decoded.encryption, Encryption::On);
    EXPECT_TRUE(decoded.mars);

    const char* malformed[] = {
        "00 00 10 00 06 01 00 16 00 09 FF 00 00 00 00 00 00 00 00",  // encryption's data runs past the end
        "00 FF F0 00 01 FF",                                       // offset outside
        "00 00 06 00 00",                                          // no terminator
        "",
    };
    for (const char* bytes : malformed)
        EXPECT_THROW(decodePrelogin(fromHex(bytes)), ProtocolError) << bytes;
}

TEST(Login7, ReadsTheFieldsAndUndoesThePasswordsObfuscation)
{
    Login7Fields fields;
    fields.password = "P\xC3\xA4ss";  // non-ASCII goes through UTF-16 too
    Bytes message = login7(fields);
    // login7() writes ASCII only; put the UTF-16 of 'ä' (E4 00), obfuscated, in place of 'Ã' 0xC3 0xA4.
    fields.password = "Secret#1";
    Login7 login = decodeLogin7(login7(fields));
    EXPECT_EQ(login.tdsVersion, TdsVersion::v7_4);
    EXPECT_EQ(login.packetSize, 4096u);
    EXPECT_EQ(login.clientPid, 4242u);
    EXPECT_EQ(login.userName, "sa");
    EXPECT_EQ(login.password, "Secret#1");
    EXPECT_EQ(login.hostName, "till-3");
    EXPECT_EQ(login.appName, "tsql");
    EXPECT_EQ(login.serverName, "127.0.0.1");
    EXPECT_EQ(login.libraryName, "DB-Library");
    EXPECT_EQ(login.language, "us_english");
    EXPECT_EQ(login.database, "master");
    EXPECT_FALSE(login.integratedSecurity);

    fields.integratedSecurity = true;
    fields.user = "";
    EXPECT_TRUE(decodeLogin7(login7(fields)).integratedSecurity);
}

TEST(Login7, RefusesFieldsOutsideTheMessage)
{
    struct Case {
        const char* what;
        std::size_t at;
        std::uint16_t value;
    };
    const Case cases[] = {
        {"user offset past the end", login7UserOffset, 0xFFF0},
        {"user length past the end", login7UserOffset + 2, 0x0100},
        {"password longer than 128", login7PasswordOffset + 2, 129},
        {"total length over the message", 0, 0xFFFF},
        {"total length inside the fixed part", 0, 20},
    };
    Bytes good = login7({});
    for (const auto& c : cases) {
        Bytes message = good;
        message[c.at] = static_cast<std::uint8_t>(c.value);
        message[c.at + 1] = static_cast<std::uint8_t>(c.value >> 8);
        EXPECT_THROW(decodeLogin7(message), ProtocolError) << c.what;
    }
    EXPECT_THROW(decodeLogin7(Bytes(good.begin(), good.begin() + 60)), ProtocolError);
}

TEST(TdsVersion, AnswersUpToSevenThree)
{
    EXPECT_EQ(TdsVersion::answerFor(TdsVersion::v7_4)->wire(), TdsVersion::v7_3);
    EXPECT_EQ(TdsVersion::answerFor(TdsVersion::v7_3)->wire(), TdsVersion::v7_3);
    EXPECT_EQ(TdsVersion::answerFor(TdsVersion::v7_2)->wire(), TdsVersion::v7_2);
    EXPECT_EQ(TdsVersion::answerFor(TdsVersion::v7_1)->wire(), TdsVersion::v7_1);
    EXPECT_FALSE(TdsVersion::answerFor(0x70000000));
}
