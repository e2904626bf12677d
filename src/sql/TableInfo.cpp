/*
 * Finds a table's columns and indexes by name, ignoring ASCII case, by scanning in declared order
 * and returning the first match, or nothing when none matches.
 */
#include "sql/TableInfo.h"

#include <strings.h>

namespace pensora::sql {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    // Comparing sizes first keeps strncasecmp within both views: "Ben_ID" matches "ben_id", but
    // "id" never matches "ids".
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::optional<size_t> TableInfo::columnIndex(std::string_view columnName) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (sameName(columns[i].name, columnName))
            return i;
    return std::nullopt;
}

const IndexInfo* TableInfo::primaryKey() const
{
    // The pointer is into `indexes`, so it stays valid only while that vector is not changed.
    for (const auto& index : indexes)
        if (index.primaryKey)
            return &index;
    return nullptr;
}

const IndexInfo* TableInfo::findIndex(std::string_view indexName) const
{
    for (const auto& index : indexes)
        if (sameName(index.name, indexName))
            return &index;
    return nullptr;
}

}  // namespace pensora::sql
