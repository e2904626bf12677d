#pragma once

#include <stdexcept>
#include <string>

namespace pensora::sql {

// Raised by the embedded server's rewriter for a statement form it does not take; the server turns
// it into a SqlError whose message names the whole statement.
class UnsupportedStatement : public std::runtime_error {
public:
    explicit UnsupportedStatement(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace pensora::sql
