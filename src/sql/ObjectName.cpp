#include "sql/ObjectName.h"

#include "sql/ServerCatalogue.h"

namespace pensora::sql {

std::string ObjectName::sqliteName() const { return ServerCatalogue::sqliteName(database, schema, name); }

}  // namespace pensora::sql
