#pragma once

#include "sql/Value.h"

#include <string>
#include <string_view>
#include <vector>

namespace pensora::sql {

class Connection;

// An action statement with ? parameters, prepared once and run once per row of values (a sheet
// loaded row by row). The values go in as the same statement with literals in their places
// would put them: the same conversions, the same refusals.
class PreparedStatement {
public:
    virtual ~PreparedStatement() = default;

    // Runs the statement with `values` in the places of its parameters, in order. Returns the
    // rows affected when the server tells, else -1. A refusal is a SqlError naming the
    // statement with its values written as literals.
    virtual long long execute(const std::vector<Value>& values) = 0;
};

// The statement with each ? outside quotes replaced by its value as a literal: NULL, a number, or
// quoted text.
std::string withLiterals(std::string_view statement, const std::vector<Value>& values);

// The plain way for any server: each run sends the statement with its values as literals.
class LiteralPreparedStatement : public PreparedStatement {
public:
    LiteralPreparedStatement(Connection& connection, std::string_view statement)
        : connection_(connection), statement_(statement)
    {
    }
    long long execute(const std::vector<Value>& values) override;

private:
    Connection& connection_;
    std::string statement_;
};

}  // namespace pensora::sql
