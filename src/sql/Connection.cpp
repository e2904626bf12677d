#include "sql/Connection.h"

#include "sql/SqlError.h"
#include "sql/SqlText.h"
#include "sql/StatementTrace.h"

#include <strings.h>

namespace pensora::sql {

size_t ResultSet::columnIndex(std::string_view columnName) const
{
    const auto& cols = columns();
    for (size_t i = 0; i < cols.size(); ++i) {
        if (cols[i].name.size() == columnName.size() &&
            strncasecmp(cols[i].name.data(), columnName.data(), columnName.size()) == 0)
            return i;
    }
    throw SqlError("Invalid column name '" + std::string(columnName) + "'.");
}

const Value& ResultSet::value(std::string_view columnName) const { return value(columnIndex(columnName)); }

std::string Connection::sent(std::string_view statement) const
{
    std::string text = unicodeLiterals_ ? withUnicodeLiterals(statement) : std::string(statement);
    StatementTrace::record(text);
    return text;
}

long long Connection::execute(std::string_view statement) { return doExecute(sent(statement)); }

std::unique_ptr<ResultSet> Connection::query(std::string_view statement) { return doQuery(sent(statement)); }

Transaction::~Transaction()
{
    if (!open_)
        return;
    try {
        connection_.rollback();
    } catch (...) {
        // A rollback that fails while unwinding has nothing better to report than the first error.
    }
}

void Transaction::commit()
{
    connection_.commit();
    open_ = false;
}

}  // namespace pensora::sql
