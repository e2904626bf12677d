#pragma once

struct sqlite3;

namespace pensora::sql {

// "x IN (SELECT y ...)" answered from a hash set of the subquery's values, where SQLite would
// build a temporary B-tree under the collation and search it for every row: the pension-ID
// checks and the difference reports test every account against lists of tens of thousands, and
// a hash lookup costs a fraction of a B-tree search.
//
// sb_in(x, subquery, kind) runs the subquery (a text that prepares on its own) once per
// statement and answers as IN does: 1 when x is among its values; NULL when it is not but the
// subquery gave a NULL, or when x is NULL and the subquery gave rows; 0 otherwise. With kind
// 'text' two texts are equal when the server's collation has them equal; with kind 'int' both
// sides compare as numbers, a text that reads as one included, as SQLite compares with an
// integer column. Values of other storage classes are equal only to their own class. A set is
// kept for the next call with the same subquery (also in a later statement) as long as the data
// has not changed.
//
// With kind 'repeated' the subquery gives rows of a value and a number, the branch of a UNION ALL
// it comes from, and the set holds the values found twice or more in one branch, under the
// collation, NULL never: what "SELECT c ... GROUP BY c HAVING COUNT(c) > 1" of each branch gives.
// sb_any(subquery, kind) tells whether the set's subquery gives any row, from the same set.
class HashedMembership {
public:
    static constexpr const char* function = "sb_in";
    static constexpr const char* anyFunction = "sb_any";
    static constexpr const char* repeatedKind = "repeated";

    static void registerOn(sqlite3* handle);
    // The sets of the connection are forgotten: called after a rollback to a savepoint, which
    // takes the data back without a trace in what the sets are checked against (the rollback
    // of a whole transaction forgets them by itself).
    static void forget(sqlite3* handle);
};

}  // namespace pensora::sql
