#pragma once

#include <atomic>
#include <stdexcept>
#include <string>

namespace pensora::sql {

// A statement or connection the server refused: the server's own message and the statement sent.
class SqlError : public std::runtime_error {
public:
    SqlError(std::string message, std::string statement = {})
        : std::runtime_error(message), message_(std::move(message)), statement_(std::move(statement))
    {
    }

    // The server's message, as an operator sees it in a message box.
    const std::string& message() const { return message_; }
    // The statement that failed; empty for a failed connection.
    const std::string& statement() const { return statement_; }

private:
    std::string message_;
    std::string statement_;
};

// The connection could not be opened: the server name, the password, the network or the
// server's file. Only this failure makes the server details worth giving again.
class ConnectionFailed : public SqlError {
public:
    using SqlError::SqlError;
};

// The embedded server's write lock stayed with another connection past the wait: the statement
// changed nothing. A run refused so is busy, as one refused by the run lock.
class ServerBusy : public SqlError {
public:
    static constexpr const char* Message =
        "The embedded server is busy: another workstation is changing it and did not finish within 5 seconds; "
        "try again when it has finished.";

    explicit ServerBusy(std::string statement = {}) : SqlError(Message, std::move(statement)) { met().store(true); }

    // Whether this process has met one: an operation's failure handler may have taken the error,
    // and the command line still ends as busy.
    static bool metInThisProcess() { return met().load(); }

private:
    static std::atomic<bool>& met()
    {
        static std::atomic<bool> flag{false};
        return flag;
    }
};

// The server's refusal in its message's own kind: busy for a lock not had in time.
[[noreturn]] inline void throwRefusal(const std::string& message, const std::string& statement)
{
    if (message == ServerBusy::Message)
        throw ServerBusy(statement);
    throw SqlError(message, statement);
}

}  // namespace pensora::sql
