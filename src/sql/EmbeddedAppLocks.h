#pragma once

#include "sql/Connection.h"
#include "sql/SqlToken.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pensora::sql {

// The application locks of one embedded-server connection (its session): the statements of
// AppLockStatements, with SQL Server's rules for session-owned exclusive locks (a session may
// take its own lock again and releases it as often; a lock ends with its connection).
//
// Where a lock lives: every resource has a companion file beside the server file
// ("<server file>-applock-<hash>"), and holding the lock is holding an open-file-description
// lock (fcntl F_OFD_SETLK) on a descriptor of that file opened by this connection. Such a lock
// belongs to the descriptor, not to the process: two connections of one process exclude each
// other as two processes do, and the kernel drops the lock when the descriptor closes, on
// release, at the connection's end or when the process dies. A row in the SQLite file could not
// follow a crashed holder that way. F_OFD_GETLK tests for a holder without taking the lock, so
// asking who holds it never gets in the way of a session taking it. The holder writes its
// workstation name and its context information into the file for that question.
class EmbeddedAppLocks {
public:
    explicit EmbeddedAppLocks(std::filesystem::path serverFile);
    ~EmbeddedAppLocks();
    EmbeddedAppLocks(const EmbeddedAppLocks&) = delete;
    EmbeddedAppLocks& operator=(const EmbeddedAppLocks&) = delete;

    // Runs the text when it is one of the application-lock statements and returns its result
    // (a status row, the holders, or a result without columns). Empty for any other text.
    // Throws SqlError, naming the text, for a lock statement the server refuses.
    std::optional<std::unique_ptr<ResultSet>> run(const std::vector<SqlToken>& tokens, std::string_view text);
    // The workstation a holder names: this machine's, unless the session comes from a client
    // elsewhere (the TDS server's sessions give the host name of their login).
    void setHostName(std::string host) { host_ = std::move(host); }

private:
    struct Held {
        int descriptor = -1;
        int count = 0;
    };
    struct Call;

    std::unique_ptr<ResultSet> call(const Call& call, std::string_view text);
    int acquire(const std::string& resource, long long timeoutMs);
    void release(const std::string& resource, std::string_view text);
    std::unique_ptr<ResultSet> holders(const std::string& resource);
    void describe(std::string context);
    void writeHolder(int descriptor) const;
    std::filesystem::path lockFile(const std::string& resource) const;

    std::filesystem::path serverFile_;
    std::string host_;
    std::string context_;
    std::unordered_map<std::string, Held> held_;
};

}  // namespace pensora::sql
