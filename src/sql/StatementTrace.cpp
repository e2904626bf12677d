/*
 * Appends each statement to the file named by PENSORA_SQL_TRACE, one escaped statement per line;
 * record checks enabled, escapes the text, then opens, writes and closes the file for that one
 * statement.
 */
#include "sql/StatementTrace.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace pensora::sql {

std::string StatementTrace::escaped(std::string_view statement)
{
    std::string line;
    line.reserve(statement.size());
    for (char c : statement) {
        switch (c) {
        // Doubling the backslash keeps a written backslash-n apart from an escaped line break: a
        // backslash followed by n becomes three characters, a real line break becomes two.
        case '\\': line += "\\\\"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += c;
        }
    }
    return line;
}

bool StatementTrace::enabled()
{
    const char* path = std::getenv("PENSORA_SQL_TRACE");
    // A set but empty variable counts as tracing off.
    return path != nullptr && *path != '\0';
}

void StatementTrace::record(std::string_view statement)
{
    if (!enabled())
        return;
    const char* path = std::getenv("PENSORA_SQL_TRACE");
    // Opened per statement so that the trace survives a crash and can be removed while running.
    std::FILE* file = std::fopen(path, "ab");
    // If the file cannot be opened, that statement is simply not traced and no error is reported.
    if (file == nullptr)
        return;
    std::string line = escaped(statement);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

}  // namespace pensora::sql
