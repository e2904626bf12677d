#pragma once

#include <optional>
#include <string>

namespace pensora::sql {

class TokenCursor;
class TokenRewriter;

// SQLite flattens "SELECT ... FROM (q1 UNION ALL q2 ...) a WHERE x IN (SELECT ...)" into the
// branches and copies the WHERE into each of them, and with it the IN subquery: a subquery over
// every office database then runs once per office (the pension-ID checks at 60 offices: 3,600
// scans and a gigabyte of temporary indexes). Such a derived table is made a materialised common
// table expression instead, which SQLite neither flattens nor pushes the WHERE into: the union is
// built once and the WHERE, its subqueries with it, is applied to it once. A derived table cannot
// refer to the query around it, so naming it changes no result.
class MaterialisedUnion {
public:
    // The SQLite text of the query at the cursor with its derived union materialised, or nothing
    // (the cursor left where it was) when the query has not that shape.
    static std::optional<std::string> rewrite(TokenCursor& cursor, TokenRewriter& rewriter);
};

}  // namespace pensora::sql
