#pragma once

#include <string_view>

namespace pensora::sql {

// When PENSORA_SQL_TRACE names a file, every statement sent to a server is appended to it, one
// statement a line, exactly as the program sent it. Used by Connection for every server.
class StatementTrace {
public:
    static void record(std::string_view statement);
};

}  // namespace pensora::sql
