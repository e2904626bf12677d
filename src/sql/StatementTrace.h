#pragma once

#include <string>
#include <string_view>

namespace pensora::sql {

// When PENSORA_SQL_TRACE names a file, every statement sent to a server is appended to it, one
// statement a line, as the program sent it: a line break inside it is written \n (\r for a
// carriage return, \\ for a backslash), so the trace reads back statement by statement.
// Used by Connection for every server.
class StatementTrace {
public:
    static void record(std::string_view statement);
    // Whether statements are being traced, so that a statement made up only for its trace line
    // is made only then.
    static bool enabled();
    // The statement as its trace line holds it, without the line's end.
    static std::string escaped(std::string_view statement);
};

}  // namespace pensora::sql
