// A TDS server on a loopback port of the test's own, serving an embedded server file, for tests
// that speak to it as a head office's program does: through unixODBC and FreeTDS.
#pragma once

#include "sql/EmbeddedServer.h"
#include "store/ConnectionString.h"
#include "support/TempDir.h"
#include "tds/TdsServer.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pensora::test {

class ServeFixture {
public:
    static constexpr const char* password = "Serve-Test;1";

    explicit ServeFixture(std::filesystem::path serverFile,
                          std::chrono::milliseconds writeTimeout = std::chrono::milliseconds(60000))
        : serverFile_(std::move(serverFile))
    {
        sql::EmbeddedServer::open(serverFile_);
        tds::TdsServer::Options options;
        options.serverFile = serverFile_;
        options.password = password;
        options.port = 0;
        options.loginTimeout = std::chrono::milliseconds(2000);
        options.writeTimeout = writeTimeout;
        server_ = std::make_unique<tds::TdsServer>(options, [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
        thread_ = std::thread([this] { server_->run(); });
    }

    ~ServeFixture()
    {
        server_->stop();
        thread_.join();
    }

    std::uint16_t port() const { return server_->port(); }
    // The server name an operator types: FreeTDS reads "host,port".
    std::string serverName() const { return "127.0.0.1," + std::to_string(port()); }
    std::string connectionString(const std::string& pwd = password) const
    {
        return store::connectionString(serverName(), pwd);
    }
    // The lines the server printed for sessions that ended.
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::filesystem::path serverFile_;
    std::unique_ptr<tds::TdsServer> server_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The commands an operator runs before a generation: the server's details saved, start-up, the
// office-code list imported, every office confirmed, the head office's bank details.
inline std::vector<std::vector<std::string>> mappingCommands(const std::string& serverName)
{
    return {{"server-details", "--server", serverName, "--save", "--yes"},
            {"startup", "--yes"},
            {"import-codes", "--yes"},
            {"match-ho", "--yes"},
            {"match-so", "--all", "--yes"},
            {"bank-details", "--ifsc", "SBIN0001234", "--account", "30012345678", "--solid", "12345",
             "--nodal-office", "Demo Nodal Office"}};
}

}  // namespace pensora::test
