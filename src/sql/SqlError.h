#pragma once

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

}  // namespace pensora::sql
