// Clients that misbehave, spoken to byte by byte: each loses its own session, nothing else; the
// server goes on serving the others and what a lost session left open is undone.
#include "ServeFixture.h"
#include "TdsBytes.h"

#include "sql/AppLockStatements.h"
#include "sql/OdbcConnection.h"
#include "tds/CodePage.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace pensora;
using tds::test::Bytes;

namespace {

// A TDS client of the test's own on a plain socket.
class RawClient {
public:
    explicit RawClient(std::uint16_t port)
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~RawClient()
    {
        if (socket_ >= 0)
            ::close(socket_);
    }

    void sendRaw(const Bytes& bytes) { EXPECT_EQ(::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
    void send(std::uint8_t type, const Bytes& payload)
    {
        Bytes packet = {type, 0x01, 0, 0, 0, 0, 1, 0};
        std::uint16_t length = static_cast<std::uint16_t>(payload.size() + 8);
        packet[2] = static_cast<std::uint8_t>(length >> 8);
        packet[3] = static_cast<std::uint8_t>(length & 0xFF);
        packet.insert(packet.end(), payload.begin(), payload.end());
        sendRaw(packet);
    }
    void batch(const std::string& text)
    {
        Bytes payload = tds::test::allHeaders(0);
        std::string utf16 = tds::CodePage::toUtf16(text);
        payload.insert(payload.end(), utf16.begin(), utf16.end());
        send(1, payload);
    }
    void login(const std::string& password = test::ServeFixture::password)
    {
        send(18, tds::test::fromHex("00 00 06 00 01 FF 00 00 00 00 00 00"));
        read();
        tds::test::Login7Fields fields;
        fields.password = password;
        send(16, tds::test::login7(fields));
        read();
    }
    // One whole answer (its packets' payloads joined); empty when the server closed the connection
    // or sent nothing within the wait.
    Bytes read(int waitMs = 20000)
    {
        Bytes payload;
        for (;;) {
            Bytes header = take(8, waitMs);
            if (header.size() < 8)
                return {};
            Bytes body = take(static_cast<size_t>((header[2] << 8 | header[3]) - 8), waitMs);
            payload.insert(payload.end(), body.begin(), body.end());
            if (header[1] & 0x01)
                return payload;
        }
    }
    // True when the server ended the connection within the wait.
    bool closedByServer(int waitMs = 20000)
    {
        char byte;
        pollfd descriptor{socket_, POLLIN, 0};
        return ::poll(&descriptor, 1, waitMs) == 1 && ::recv(socket_, &byte, 1, 0) <= 0;
    }
    // Ends the connection as a crashed client does: a reset, no logout.
    void drop()
    {
        linger hard{1, 0};
        setsockopt(socket_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(socket_);
        socket_ = -1;
    }

private:
    Bytes take(size_t count, int waitMs)
    {
        Bytes bytes(count);
        size_t got = 0;
        while (got < count) {
            pollfd descriptor{socket_, POLLIN, 0};
            if (::poll(&descriptor, 1, waitMs) != 1)
                break;
            ssize_t n = ::recv(socket_, bytes.data() + got, count - got, 0);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    }

    int socket_ = -1;
};

bool contains(const Bytes& bytes, const Bytes& part)
{
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// A DONE token whose status has the attention bit: the server's acknowledgement of a cancel.
const Bytes attentionDone = {0xFD, 0x20, 0x00};
// SELECT 1's row: ROW token, then the int 1 (INTN of length 4, or of 8 for an expression).
bool answersOne(const Bytes& answer) { return contains(answer, {0xD1, 0x08, 0x01, 0x00}) || contains(answer, {0xD1, 0x04, 0x01, 0x00}); }

class HostileClient : public ::testing::Test {
protected:
    HostileClient()
    {
        auto server = sql::EmbeddedServer::open(file);
        server->execute("CREATE DATABASE post");
        server->execute("CREATE TABLE post.dbo.wide (k int NULL, v char(400) NULL)");
        sql::Transaction transaction(*server);
        for (int i = 0; i < 2000; ++i)
            server->execute("INSERT INTO post.dbo.wide (k, v) VALUES (" + std::to_string(i) + ", 'x')");
        transaction.commit();
    }

    // What any other client sees: the server still answers.
    void serverStillAnswers()
    {
        RawClient other(serve.port());
        other.login();
        other.batch("SELECT 1");
        EXPECT_TRUE(answersOne(other.read()));
    }

    test::TempDir dir;
    std::filesystem::path file = dir.file("embedded-server.db");
    test::ServeFixture serve{file, std::chrono::milliseconds(1500)};
    // Four million rows of 400 characters: more than any socket buffer holds.
    const std::string huge = "SELECT a.v, b.k FROM post.dbo.wide a, post.dbo.wide b";
};

}  // namespace

TEST_F(HostileClient, BadBytesEndOnlyTheirOwnSession)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"not TDS at all", Bytes(64, 0xEE)},
        {"a packet longer than any packet may be", tds::test::fromHex("12 01 FF FF 00 00 01 00 00 00")},
        {"a packet shorter than its header", tds::test::fromHex("12 01 00 04 00 00 01 00")},
        {"a batch before the login", tds::test::fromHex("01 01 00 0C 00 00 01 00 41 00 42 00")},
        {"a login whose lengths point outside", [] {
             Bytes login = tds::test::login7({});
             login[tds::test::login7UserOffset + 2] = 0xFF;
             Bytes packet = {16, 0x01, 0, 0, 0, 0, 1, 0};
             packet[2] = static_cast<std::uint8_t>((login.size() + 8) >> 8);
             packet[3] = static_cast<std::uint8_t>((login.size() + 8) & 0xFF);
             packet.insert(packet.end(), login.begin(), login.end());
             return packet;
         }()},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        RawClient client(serve.port());
        client.sendRaw(bytes);
        EXPECT_TRUE(client.closedByServer());
        serverStillAnswers();
    }
}

TEST_F(HostileClient, ALoginThatNeverFinishesTimesOut)
{
    RawClient silent(serve.port());
    silent.sendRaw({0x12, 0x01, 0x00});  // a third of a header, then nothing
    EXPECT_TRUE(silent.closedByServer());
    serverStillAnswers();
    auto lines = serve.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("login not finished in time") != std::string::npos;
    }));
}

TEST_F(HostileClient, AWrongPasswordGetsLoginFailedAndTheConnectionEnds)
{
    RawClient client(serve.port());
    client.send(18, tds::test::fromHex("00 00 06 00 01 FF 00 00 00 00 00 00"));
    client.read();
    tds::test::Login7Fields fields;
    fields.password = "not it";
    client.send(16, tds::test::login7(fields));
    Bytes answer = client.read();
    EXPECT_TRUE(contains(answer, {0xAA})) << "an ERROR token";
    EXPECT_TRUE(contains(answer, {0x18, 0x48, 0x00, 0x00})) << "error 18456";
    EXPECT_TRUE(client.closedByServer());
}

TEST_F(HostileClient, ACancelStopsTheResultAndTheSessionGoesOn)
{
    RawClient client(serve.port());
    client.login();
    client.batch(huge);
    client.send(6, {});
    bool acknowledged = false;
    for (int answers = 0; answers < 3 && !acknowledged; ++answers)
        acknowledged = contains(client.read(), attentionDone);
    EXPECT_TRUE(acknowledged);
    client.batch("SELECT 1");
    EXPECT_TRUE(answersOne(client.read()));
}

TEST_F(HostileClient, AClientThatStopsReadingLosesItsSessionAndItsWork)
{
    RawClient stuck(serve.port());
    stuck.login();
    stuck.batch("BEGIN TRANSACTION; INSERT INTO post.dbo.wide (k, v) VALUES (-1, 'left open')");
    stuck.read();
    stuck.batch(huge);  // and never read
    serverStillAnswers();
    auto ended = [&] {
        auto lines = serve.lines();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("client stopped reading") != std::string::npos;
        });
    };
    for (int attempt = 0; attempt < 200 && !ended(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(ended());
    // Its transaction is gone with it: another session writes, and the row it left open is not there.
    sql::OdbcConnection other(serve.connectionString());
    other.execute("INSERT INTO post.dbo.wide (k, v) VALUES (-2, 'after')");
    EXPECT_EQ(other.query("SELECT COUNT(*) FROM post.dbo.wide WHERE k = -1")->value(0).toInteger(), 0);
}

TEST_F(HostileClient, ADroppedSessionReleasesItsApplicationLock)
{
    RawClient holder(serve.port());
    holder.login();
    holder.batch(sql::AppLockStatements::acquire("PensoraRun"));
    holder.read();
    sql::OdbcConnection other(serve.connectionString());
    auto status = [&] { return other.query(sql::AppLockStatements::acquire("PensoraRun"))->value(0).toInteger(); };
    EXPECT_EQ(status(), sql::AppLockStatements::TimedOut);
    holder.drop();
    auto got = status();
    for (int attempt = 0; attempt < 200 && got != sql::AppLockStatements::Granted; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        got = status();
    }
    EXPECT_EQ(got, sql::AppLockStatements::Granted);
}
