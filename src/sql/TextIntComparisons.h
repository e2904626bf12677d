#pragma once

#include "sql/ColumnType.h"
#include "sql/SqlToken.h"

#include <functional>
#include <map>
#include <vector>

namespace pensora::sql {

struct TableInfo;
struct ObjectName;

// Where a statement compares text with an integer ("a.ben_id = b.jobcardno", "jobcardno = 123",
// "Ben_ID = ''", "jobcardno not in (select Ben_ID ...)"), SQL Server converts the text side into
// the integer's type: '' becomes 0, and text that is no whole number, or too large, fails the
// statement. SQLite would compare the two as unequal instead. The operands are column names
// (typed by the tables the statement names; a name whose tables disagree is left alone) and
// literals.
class TextIntComparisons {
public:
    // The text operand [first, end) and the integer type it is converted into.
    struct Conversion {
        size_t end;
        ColumnType type;
    };
    using TableLookup = std::function<const TableInfo*(const ObjectName&)>;

    // The conversions of tokens [begin, end), by the first token of their operand.
    static std::map<size_t, Conversion> find(const std::vector<SqlToken>& tokens, size_t begin, size_t end,
                                             const TableLookup& table);
};

}  // namespace pensora::sql
