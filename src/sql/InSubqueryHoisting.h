#pragma once

#include "sql/SqlToken.h"

#include <optional>
#include <string>
#include <vector>

namespace pensora::sql {

class SqliteHandle;
class TokenCursor;
class TokenRewriter;

// SQLite flattens "SELECT ... FROM (q1 UNION ALL q2 ...) a WHERE x IN (SELECT ...)" into the
// branches and copies the WHERE into each of them, and with it the IN subquery: a subquery over
// every office database is then run once per office (the pension-ID checks: 60 offices, 3,600
// scans and a gigabyte of temporary indexes). Here each such subquery that does not refer to the
// outer query is computed once, as a materialised common table expression that every branch reads.
class InSubqueryHoisting {
public:
    // The SQLite text of the query at the cursor with its IN subqueries hoisted, or nothing when
    // the query has not that shape or a subquery refers to the outer query (the hoisted text
    // would not prepare); the cursor moves only when there is a text.
    static std::optional<std::string> rewrite(TokenCursor& cursor, TokenRewriter& rewriter, SqliteHandle& sqlite);
};

}  // namespace pensora::sql
