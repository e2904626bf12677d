#pragma once

#include <string>
#include <string_view>

namespace pensora::store {

// The ODBC connection string of every connection to the savings-bank server: user sa, the
// password before the server name, driver "SQL Server", default database master, and the
// closing "dsn=’’;" (two right single quotation marks). Both values are trimmed; a value holding
// ';', '{' or '}' is brace-quoted so that it cannot add attributes of its own.
std::string connectionString(std::string_view serverName, std::string_view password);

}  // namespace pensora::store
