#pragma once

#include "sql/SqlToken.h"

#include <utility>
#include <vector>

namespace pensora::sql {

// What a select list (tokens [begin, end)) tells of its result columns.

// The select list's items as [begin, end) ranges, split at the commas outside parentheses.
std::vector<std::pair<size_t, size_t>> selectItems(const std::vector<SqlToken>& tokens, size_t begin, size_t end);

// The items of a select list (tokens [begin, end)) that SQL Server leaves without a name: an
// expression with no alias ("count(*)", "isnull(a,'')", "'P'", a CASE). A column, a column
// with its table, '*' and an aliased item are named. Gives the position just after each such item.
std::vector<size_t> unnamedColumnEnds(const std::vector<SqlToken>& tokens, size_t begin, size_t end);

// The numbers (from 0) of the items that pass one of their arguments' values through: ISNULL,
// COALESCE and CASE give a datetime when their value is one, which the embedded server's result
// cannot declare.
std::vector<size_t> passThroughColumns(const std::vector<SqlToken>& tokens, size_t begin, size_t end);

}  // namespace pensora::sql
