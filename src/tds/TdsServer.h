#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace pensora::tds {

// The embedded server over TDS: listens on one address, and serves each client that connects
// with a Session of its own on a thread of its own, so that one client's long statement never
// holds up another. Only bytes and timeouts are handled here; everything a message means is the
// session's. A client that sends what is not TDS, never finishes its login or stops reading
// loses its own connection and nothing else.
class TdsServer {
public:
    struct Options {
        std::filesystem::path serverFile;
        std::string password;  // sa's
        std::string address = "127.0.0.1";
        std::uint16_t port = 1433;  // 0: any free port (see port())
        std::chrono::milliseconds loginTimeout{30000};
        std::chrono::milliseconds writeTimeout{60000};
        std::size_t messageLimit = 64u << 20;
        std::size_t sessionLimit = 64;
        // Waited before answering each request: what a network's round trip adds, for measuring
        // a run as a post office's LAN would carry it.
        std::chrono::microseconds roundTripDelay{0};
    };
    // Receives one line per session when it ends, and the server's own notices.
    using Report = std::function<void(const std::string& line)>;

    TdsServer(Options options, Report report);
    ~TdsServer();
    TdsServer(const TdsServer&) = delete;
    TdsServer& operator=(const TdsServer&) = delete;

    // The address and port it listens on (the port chosen when Options::port was 0).
    std::string endpoint() const;
    std::uint16_t port() const;
    // Serves until stop(); then ends every session (rolling back its transaction) and returns.
    void run();
    // Safe from any thread and from a signal-handling thread.
    void stop();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pensora::tds
