#pragma once

#include "sql/SqlToken.h"

#include <optional>
#include <string>
#include <vector>

namespace pensora::sql {

// The name of the first common table expression (WITH name AS (...)) in tokens [begin, end) whose
// query reads from itself, or nothing. SQLite runs such a query without end where SQL Server
// stops at its recursion limit, so the embedded server refuses it instead of hanging.
std::optional<std::string> selfReferringCommonTable(const std::vector<SqlToken>& tokens, size_t begin, size_t end);

}  // namespace pensora::sql
