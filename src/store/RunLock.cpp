#include "store/RunLock.h"

#include "app/Operator.h"
#include "sql/AppLockStatements.h"
#include "sql/Value.h"
#include "store/TrackedConnection.h"

namespace pensora::store {

namespace {

// The holder's context information comes back padded with NUL bytes to the server's width.
std::string beforeFirstNul(std::string text)
{
    if (auto nul = text.find('\0'); nul != std::string::npos)
        text.erase(nul);
    return text;
}

// The release runs while a failure unwinds: it must not take the place of the failed statement
// that the operation's failure handler shows.
sql::Connection* untracked(sql::Connection& server)
{
    auto* tracked = dynamic_cast<TrackedConnection*>(&server);
    return tracked != nullptr ? &tracked->inner() : &server;
}

}  // namespace

RunLock::RunLock(sql::Connection& server, std::string_view run) : server_(untracked(server))
{
    using namespace sql::AppLockStatements;
    auto status = server.query(acquire(Resource));
    auto granted = status->atEnd() ? std::nullopt : status->value(size_t{0}).toInteger();
    status.reset();
    if (granted == Granted || granted == GrantedAfterWait) {
        try {
            server.execute(describeSession(run));
        } catch (...) {
            server.execute(sql::AppLockStatements::release(Resource));
            throw;
        }
        return;
    }
    std::string workstation, holderRun;
    auto holder = server.query(holders(Resource));
    if (!holder->atEnd()) {
        workstation = holder->value(size_t{0}).toTrimmedText();
        holderRun = sql::trimmed(beforeFirstNul(holder->value(size_t{1}).toText()));
    }
    throw Busy(busyMessage(workstation, holderRun));
}

RunLock::~RunLock() { release(); }

RunLock& RunLock::operator=(RunLock&& other) noexcept
{
    if (this != &other) {
        release();
        server_ = other.server_;
        other.server_ = nullptr;
    }
    return *this;
}

void RunLock::release() noexcept
{
    if (server_ == nullptr)
        return;
    // Left held, the lock would refuse every other run until this connection ends: a release
    // the server refused once is asked for again. A connection that failed has taken its
    // session, and the lock, with it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            server_->execute(sql::AppLockStatements::release(Resource));
            break;
        } catch (...) {
        }
    }
    server_ = nullptr;
}

std::optional<RunLock> RunLock::take(sql::Connection& server, std::string_view run, app::Operator& person)
{
    try {
        return std::optional<RunLock>(RunLock(server, run));
    } catch (const Busy& busy) {
        person.busy(busy.what(), "Info Done");
        return std::nullopt;
    }
}

std::string RunLock::busyMessage(const std::string& workstation, const std::string& run)
{
    return "Another workstation is running " + (run.empty() ? std::string("a change of the working tables") : run) +
           (workstation.empty() ? std::string() : " (workstation " + workstation + ")") +
           "; try again when it has finished.";
}

}  // namespace pensora::store
