#include "store/TrackedConnection.h"

#include "sql/SqlError.h"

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

class TrackedConnection::TrackedStatement : public sql::PreparedStatement {
public:
    TrackedStatement(TrackedConnection& tracked, std::string_view statement)
        : tracked_(tracked), statement_(statement), inner_(tracked.inner_->prepare(statement))
    {
    }

    long long execute(const std::vector<sql::Value>& values) override
    {
        try {
            return inner_->execute(values);
        } catch (const sql::SqlError& refused) {
            tracked_.last_ = refused.statement().empty() ? sql::withLiterals(statement_, values) : refused.statement();
            throw;
        }
    }

private:
    TrackedConnection& tracked_;
    std::string statement_;
    std::unique_ptr<sql::PreparedStatement> inner_;
};

long long TrackedConnection::doExecute(std::string_view statement)
{
    last_ = std::string(statement);
    return InnerAccess::execute(*inner_, statement);
}

std::unique_ptr<sql::PreparedStatement> TrackedConnection::doPrepare(std::string_view statement)
{
    last_ = std::string(statement);
    return std::make_unique<TrackedStatement>(*this, statement);
}

std::unique_ptr<sql::ResultSet> TrackedConnection::doQuery(std::string_view statement)
{
    last_ = std::string(statement);
    return InnerAccess::query(*inner_, statement);
}

}  // namespace pensora::store
