#pragma once

#include "sql/Connection.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pensora::app {
class Operator;
}

namespace pensora::store {

// One run at a time on the shared working tables (State_master, State_temp, kivo_data, POs,
// QOR_TEMP), across every window, process and workstation that uses the server. Every operation
// that empties and refills them holds this lock for its whole run:
//
//     auto lock = store::RunLock::take(server, "the office-code import", person);
//     if (!lock)
//         return;  // the operator has been told who is running what; nothing was changed
//
// It is the server's application lock (sp_getapplock on the resource below, owned by the
// session, not waited for): it ends when released or when its connection ends, so a crashed
// run never leaves it behind. The holder tells the server what it is running (its context
// information), and a refused run names that and the holder's workstation. Take the lock before
// opening a transaction and keep it until the transaction has ended: it is not part of one.
class RunLock {
public:
    static constexpr const char* Resource = "pensora-working-tables";

    // A run refused because another session holds the lock; what() is the operator's message.
    class Busy : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Takes the lock for `run`, words that complete "Another workstation is running ..." (e.g.
    // "the office-code import"). Throws Busy at once when another session holds it, and
    // sql::SqlError when a statement fails.
    RunLock(sql::Connection& server, std::string_view run);
    // Releases the lock; on a broken connection the lock has already gone with it.
    ~RunLock();
    RunLock(RunLock&& other) noexcept : server_(other.server_) { other.server_ = nullptr; }
    // Releases the lock held before, if any, and takes over the other's.
    RunLock& operator=(RunLock&& other) noexcept;
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // The lock, or nothing when another run holds it: then the operator has been told who holds
    // it (information box, "Info Done"). Statement failures are thrown as by the constructor.
    static std::optional<RunLock> take(sql::Connection& server, std::string_view run, app::Operator& person);

    // The message for a refused run, from what the server says of the holder (either may be empty).
    static std::string busyMessage(const std::string& workstation, const std::string& run);

private:
    void release() noexcept;

    sql::Connection* server_;
};

}  // namespace pensora::store
