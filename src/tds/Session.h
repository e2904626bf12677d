#pragma once

#include "sql/Connection.h"
#include "tds/Packet.h"
#include "tds/RpcRequest.h"
#include "tds/TdsVersion.h"
#include "tds/TokenWriter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pensora::sql {
class EmbeddedServer;
}

namespace pensora::tds {

// What a session did, for the line the server prints when it ends.
struct SessionStatistics {
    std::string client;
    std::string login;
    std::uint64_t requests = 0;  // round trips: messages answered
    std::uint64_t statements = 0;
    std::uint64_t rowsSent = 0;
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
};

// One client's session with the embedded server, as SQL Server 2008 R2 holds it: pre-login,
// login as sa, then SQL batches, RPC requests and transaction-manager requests, each answered
// by one token stream. The session has its own connection to the server file, so transactions
// and application locks are its own; when it ends, its transaction rolls back and its locks go.
// It knows no sockets: the socket loop hands it whole messages and a way to send bytes.
class Session {
public:
    struct Settings {
        std::filesystem::path serverFile;
        std::string password;    // sa's
        std::string serverName;  // what ERROR and INFO tokens name
    };
    // What the socket loop lends the session: a write of bytes that returns once they are sent
    // (or throws), and a look, without waiting, for an ATTENTION the client sent meanwhile.
    struct Wire {
        std::function<void(std::span<const std::uint8_t>)> send;
        std::function<bool()> attentionArrived;
    };

    Session(Settings settings, Wire wire, std::string clientAddress);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Answers one message. False when the session is to end (a refused login). Throws
    // ProtocolError for a message that has no place in the session's state.
    bool handle(const Message& message);
    // Acknowledges an ATTENTION that arrived while no request was being answered.
    void acknowledgeAttention();

    bool loggedIn() const { return server_ != nullptr; }
    std::size_t packetSize() const { return packetSize_; }
    SessionStatistics& statistics() { return statistics_; }

private:
    struct Prepared {
        std::string statement;
        std::vector<std::string> parameters;  // declared names, lower-cased
    };
    enum class Outcome { Done, Failed, Cancelled };

    bool login(const Message& message);
    void refuseLogin(std::string_view user);
    void sqlBatch(const Message& message);
    void rpc(const Message& message);
    void transactionRequest(const Message& message);

    Outcome runCall(const RpcCall& call, bool last);
    Outcome callProcedure(const RpcCall& call, std::optional<sql::Value>& handle);
    Outcome runPrepared(const Prepared& prepared, const std::vector<RpcParameter>& values, size_t firstValue);
    Outcome runStatement(std::string_view statement, DoneToken doneToken, bool last);
    Outcome runOnServer(std::string_view statement, const std::vector<std::string>& words, DoneToken doneToken,
                        bool last);
    Outcome setOption(const std::vector<std::string>& words, DoneToken doneToken, bool last);
    Outcome transactionStatement(const std::vector<std::string>& words, DoneToken doneToken, bool last);
    Outcome systemVariables(std::string_view statement, DoneToken doneToken, bool last);
    Outcome streamRows(sql::ResultSet& rows, DoneToken doneToken, bool last);
    Outcome fail(const std::string& text, DoneToken doneToken);
    void endProcedure(const RpcCall& call, Outcome outcome, bool last, const sql::Value* handle);

    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    std::uint16_t doneStatus(bool last, bool counted) const;

    void flushIfFull();
    void endResponse();

    Settings settings_;
    Wire wire_;
    PacketWriter packets_;
    TokenWriter tokens_;
    TdsVersion version_;
    std::size_t packetSize_ = defaultPacketSize;
    std::unique_ptr<sql::EmbeddedServer> server_;
    SessionStatistics statistics_;
    bool preloginSeen_ = false;
    // SET options the session keeps.
    bool noCount_ = false;
    bool implicitTransactions_ = false;
    int transactionCount_ = 0;
    std::uint64_t transactionDescriptor_ = 0;
    std::map<std::int64_t, Prepared> prepared_;
    std::int64_t nextHandle_ = 1;
};

}  // namespace pensora::tds
