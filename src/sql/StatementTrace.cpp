#include "sql/StatementTrace.h"

#include <cstdio>
#include <cstdlib>

namespace pensora::sql {

void StatementTrace::record(std::string_view statement)
{
    const char* path = std::getenv("PENSORA_SQL_TRACE");
    if (path == nullptr || *path == '\0')
        return;
    // Opened per statement so that the trace survives a crash and can be removed while running.
    std::FILE* file = std::fopen(path, "ab");
    if (file == nullptr)
        return;
    std::fwrite(statement.data(), 1, statement.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

}  // namespace pensora::sql
