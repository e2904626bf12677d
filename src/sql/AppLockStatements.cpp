#include "sql/AppLockStatements.h"

#include "sql/SqlText.h"
#include "sql/Utf8.h"

#include <algorithm>

namespace pensora::sql::AppLockStatements {

namespace {

constexpr size_t contextInfoBytes = 128;

}  // namespace

std::string acquire(std::string_view resource)
{
    // The status is read back in a result set, the one answer every client library passes on.
    return "DECLARE @r int; EXEC @r = sp_getapplock @Resource = N'" + quoted(resource) +
           "', @LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = 0; SELECT @r";
}

std::string release(std::string_view resource)
{
    return "EXEC sp_releaseapplock @Resource = N'" + quoted(resource) + "', @LockOwner = 'Session'";
}

std::string describeSession(std::string_view description)
{
    size_t length = std::min(description.size(), contextInfoBytes);
    while (length < description.size() && length > 0 && continuesUtf8Character(description[length]))
        --length;
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string statement = "SET CONTEXT_INFO 0x";
    for (size_t i = 0; i < length; ++i) {
        auto byte = static_cast<unsigned char>(description[i]);
        statement += digits[byte >> 4];
        statement += digits[byte & 0xF];
    }
    return statement;
}

std::string holders(std::string_view resource)
{
    // An application lock's resource_description reads "<principal>:[<resource>]:(<hash>)".
    return "SELECT s.host_name, CONVERT(varchar(128), s.context_info) FROM sys.dm_tran_locks l JOIN "
           "sys.dm_exec_sessions s ON s.session_id = l.request_session_id WHERE l.resource_type = 'APPLICATION' "
           "AND l.request_owner_type = 'SESSION' AND l.request_status = 'GRANT' AND l.resource_description LIKE "
           "N'%" +
           quoted(resource) + "%'";
}

}  // namespace pensora::sql::AppLockStatements
