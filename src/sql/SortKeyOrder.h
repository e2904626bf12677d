#pragma once

#include "sql/SqlToken.h"

#include <optional>
#include <string>
#include <vector>

namespace pensora::sql {

class SqliteHandle;

// A query ordered by a text column is sorted by SQLite through the server's collation, one call
// for every two rows compared, and outside the fast paths its sorter keeps for binary keys:
// ordering the 180,000 accounts of a district's difference report made four million such
// calls. Ordered by the column's collation key instead (sb_sortkey: the bytes with ASCII letters
// folded and trailing blanks left out), SQLite compares bytes, and the rows come out in the same
// order, ties included: the key orders exactly as the collation does, the sorter keeps rows of
// equal keys in the order it met them, and the plan that feeds it stays the same. Taken only
// where nothing else can differ: a plain SELECT (no TOP, DISTINCT, GROUP BY or UNION) ordered by
// one name alone, that of one of its columns read straight from a table column under the
// collation, and sorted anyway (no index gives the order).
class SortKeyOrder {
public:
    static constexpr const char* function = "sb_sortkey";

    // The ORDER BY of the query in tokens [begin, end) (its select list [listBegin, listEnd)) that
    // may be ordered by a key: the position of its name and the number of the result column it
    // names.
    struct Term {
        size_t name;
        int column;
        bool descending;
    };
    static std::optional<Term> find(const std::vector<SqlToken>& tokens, size_t begin, size_t listBegin,
                                    size_t listEnd, size_t end);

    // Whether SQLite sorts the rows of the query (its SQLite text) under the collation by the
    // result column, read from a table column that carries the collation.
    static bool sortsUnderCollation(SqliteHandle& sqlite, const std::string& query, int column);
    // Whether the result column of the query (its SQLite text) is read from a table column that
    // carries the server's collation.
    static bool readsCollatedColumn(SqliteHandle& sqlite, const std::string& query, int column);

    // Whether the query without its ORDER BY runs by the same plan as the ordered one, but for
    // the sort: then it meets its rows in the order the ordered query feeds them to the sorter.
    static bool samePlanUnsorted(SqliteHandle& sqlite, const std::string& query, const std::string& unsorted);
};

}  // namespace pensora::sql
