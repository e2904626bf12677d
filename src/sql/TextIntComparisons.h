#pragma once

#include "sql/ColumnType.h"
#include "sql/SqlToken.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pensora::sql {

struct TableInfo;
struct ObjectName;

// Where a statement compares text with an integer ("a.ben_id = b.jobcardno", "jobcardno = 123",
// "Ben_ID = ''", "jobcardno not in (select Ben_ID ...)"), SQL Server converts the text side into
// the integer's type: '' becomes 0, and text that is no whole number, or too large, fails the
// statement. SQLite would compare the two as unequal instead. The operands are column names
// (typed by the tables the statement names; a name whose tables disagree is left alone) and
// literals. The same typing tells which IN subqueries compare values of one kind, which the
// server can answer from a hash set.
class TextIntComparisons {
public:
    // The text operand [first, end) and the integer type it is converted into.
    struct Conversion {
        size_t end;
        ColumnType type;
    };
    // "x [NOT] IN (SELECT y ...)" that a hash set can answer: x a literal or column standing
    // alone, each SELECT of the subquery giving one column or literal, both sides texts or both
    // integers (one of them converted), and an IN whose x no index could be searched with (x
    // not the first column of an index of the table it is read from), or whose subquery reads a
    // table holding more rows than x's.
    struct Membership {
        size_t operandEnd;   // the operand is [its first token, operandEnd)
        size_t open, close;  // the parentheses around the subquery
        bool negated;
        bool numeric;        // integers compared, rather than texts
    };
    struct Found {
        std::map<size_t, Conversion> conversions;  // by the first token of their operand
        std::map<size_t, Membership> memberships;  // by the first token of their operand
    };
    using TableLookup = std::function<const TableInfo*(const ObjectName&)>;
    // An upper bound of a table's rows; nothing when it cannot be told.
    using RowLookup = std::function<std::optional<long long>(const ObjectName&)>;

    static Found find(const std::vector<SqlToken>& tokens, size_t begin, size_t end, const TableLookup& table,
                      const RowLookup& rows);
};

}  // namespace pensora::sql
