#include "store/TrackedConnection.h"

namespace pensora::store {

namespace {

// Reaches the inner connection's own doExecute/doQuery: Connection::execute() has already traced
// the statement once on its way through this wrapper, and a second trace line would misreport
// what was sent to the server.
struct InnerAccess : sql::Connection {
    static long long execute(sql::Connection& connection, std::string_view statement)
    {
        return (connection.*(&InnerAccess::doExecute))(statement);
    }
    static std::unique_ptr<sql::ResultSet> query(sql::Connection& connection, std::string_view statement)
    {
        return (connection.*(&InnerAccess::doQuery))(statement);
    }
};

}  // namespace

long long TrackedConnection::doExecute(std::string_view statement)
{
    last_ = std::string(statement);
    return InnerAccess::execute(*inner_, statement);
}

std::unique_ptr<sql::ResultSet> TrackedConnection::doQuery(std::string_view statement)
{
    last_ = std::string(statement);
    return InnerAccess::query(*inner_, statement);
}

}  // namespace pensora::store
