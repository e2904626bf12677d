#include "store/ConnectionString.h"

#include "sql/OdbcConnection.h"
#include "sql/Value.h"

namespace pensora::store {

std::string connectionString(std::string_view serverName, std::string_view password)
{
    return "uid=sa;pwd=" + sql::braceQuoted(sql::trimmed(password), "The password") + ";server=" +
           sql::braceQuoted(sql::trimmed(serverName), "The server name") + ";" + "driver={SQL Server};" +
           "database=master;dsn=\u2019\u2019;";
}

}  // namespace pensora::store
