#pragma once

#include "sql/SqlToken.h"

#include <string_view>
#include <vector>

namespace pensora::sql {

// Splits a T-SQL statement into tokens. Comments (-- and /* */) and blanks are dropped and only
// remembered as spaceBefore. Throws SqlError for an unterminated literal or delimited identifier,
// and for a statement nested deeper than NestingLimit allows.
class SqlTokenizer {
public:
    static std::vector<SqlToken> tokenize(std::string_view statement);
};

}  // namespace pensora::sql
