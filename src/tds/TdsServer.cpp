#include "tds/TdsServer.h"

#include "tds/Packet.h"
#include "tds/ProtocolError.h"
#include "tds/Session.h"

// Boost 1.74 uses std::exchange without including <utility> under C++20.
#include <utility>

#include <boost/asio.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <list>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace pensora::tds {

namespace asio = boost::asio;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

struct Timeout : std::runtime_error {
    Timeout() : std::runtime_error("timed out") {}
};

struct Closed : std::runtime_error {
    Closed() : std::runtime_error("closed") {}
};

std::string hostName()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// One client's connection: blocking reads and writes with deadlines, made of asynchronous
// operations on an io_context of the connection's own thread.
class Connection {
public:
    explicit Connection(asio::io_context& io, tcp::socket socket) : io_(io), socket_(std::move(socket)) {}

    tcp::socket& socket() { return socket_; }

    // Some bytes, waiting at most `timeout` (forever when empty). Throws Closed at the end of
    // the stream and Timeout when nothing came in time.
    std::size_t readSome(std::span<std::uint8_t> buffer, std::optional<Clock::duration> timeout)
    {
        boost::system::error_code error;
        std::size_t count = 0;
        socket_.async_read_some(asio::buffer(buffer.data(), buffer.size()),
                                [&](const boost::system::error_code& e, std::size_t n) {
                                    error = e;
                                    count = n;
                                });
        wait(timeout);
        if (error)
            throw Closed();
        return count;
    }

    void write(std::span<const std::uint8_t> bytes, Clock::duration timeout)
    {
        boost::system::error_code error;
        asio::async_write(socket_, asio::buffer(bytes.data(), bytes.size()),
                          [&](const boost::system::error_code& e, std::size_t) { error = e; });
        wait(timeout);
        if (error)
            throw Closed();
    }

    std::size_t available()
    {
        boost::system::error_code error;
        std::size_t count = socket_.available(error);
        return error ? 0 : count;
    }

private:
    void wait(std::optional<Clock::duration> timeout)
    {
        io_.restart();
        if (timeout)
            io_.run_for(*timeout);
        else
            io_.run();
        if (!io_.stopped()) {
            boost::system::error_code ignored;
            socket_.close(ignored);
            io_.run();
            throw Timeout();
        }
    }

    asio::io_context& io_;
    tcp::socket socket_;
};

std::string describe(const SessionStatistics& statistics, double seconds, const std::string& ending)
{
    std::ostringstream line;
    line << statistics.client << " login " << (statistics.login.empty() ? "-" : statistics.login) << ": "
         << statistics.requests << " requests, " << statistics.statements << " statements, " << statistics.rowsSent
         << " rows sent, " << statistics.bytesIn << " bytes in, " << statistics.bytesOut << " bytes out, ";
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.2f s", seconds);
    line << elapsed << (ending.empty() ? "" : " (" + ending + ")");
    return line.str();
}

}  // namespace

class TdsServer::Impl {
public:
    Impl(Options options, Report report)
        : options_(std::move(options)), report_(std::move(report)), serverName_(hostName()), acceptor_(io_)
    {
        tcp::endpoint endpoint(asio::ip::make_address(options_.address), options_.port);
        acceptor_.open(endpoint.protocol());
        acceptor_.set_option(tcp::acceptor::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen();
    }

    ~Impl() { stop(); }

    tcp::endpoint local() const { return acceptor_.local_endpoint(); }

    void run()
    {
        accept();
        io_.run();
        closeSessions();
        for (auto& thread : threads_)
            if (thread.joinable())
                thread.join();
    }

    void stop()
    {
        asio::post(io_, [this] {
            boost::system::error_code ignored;
            acceptor_.close(ignored);
            io_.stop();
        });
    }

private:
    struct Running {
        asio::io_context io;
        std::optional<Connection> connection;
        bool finished = false;
    };

    void accept()
    {
        auto running = std::make_shared<Running>();
        acceptor_.async_accept(running->io, [this, running](const boost::system::error_code& error, tcp::socket socket) {
            if (error)
                return;
            reapFinished();
            std::lock_guard lock(mutex_);
            if (sessions_.size() >= options_.sessionLimit) {
                boost::system::error_code ignored;
                socket.close(ignored);
                report_("refused a connection: " + std::to_string(options_.sessionLimit) + " sessions are open");
            } else {
                running->connection.emplace(running->io, std::move(socket));
                sessions_.push_back(running);
                threads_.emplace_back([this, running] { serve(*running); });
            }
            accept();
        });
    }

    void serve(Running& running)
    {
        Connection& connection = *running.connection;
        std::string client = "?";
        try {
            auto remote = connection.socket().remote_endpoint();
            client = remote.address().to_string() + ":" + std::to_string(remote.port());
        } catch (const boost::system::system_error&) {
        }
        auto started = Clock::now();
        std::string ending;
        MessageReader reader(maxPacketSize, options_.messageLimit);
        Session::Wire wire{[&](std::span<const std::uint8_t> bytes) { connection.write(bytes, options_.writeTimeout); },
                           [&] { return attentionArrived(connection, reader); }};
        Session session({options_.serverFile, options_.password, serverName_}, wire, client);
        try {
            converse(connection, reader, session, started);
        } catch (const Closed&) {
        } catch (const Timeout&) {
            ending = session.loggedIn() ? "client stopped reading" : "login not finished in time";
        } catch (const ProtocolError& error) {
            ending = std::string("not TDS: ") + error.what();
        } catch (const std::exception& error) {
            ending = error.what();
        }
        double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        report_(describe(session.statistics(), seconds, ending));
        std::lock_guard lock(mutex_);
        boost::system::error_code ignored;
        connection.socket().close(ignored);
        running.finished = true;
    }

    void converse(Connection& connection, MessageReader& reader, Session& session, Clock::time_point started)
    {
        std::vector<std::uint8_t> buffer(64 * 1024);
        for (;;) {
            while (auto message = reader.next()) {
                if (message->type == PacketType::Attention) {
                    if (session.loggedIn())
                        session.acknowledgeAttention();
                    continue;
                }
                if (options_.roundTripDelay.count() > 0)
                    std::this_thread::sleep_for(options_.roundTripDelay);
                if (!session.handle(*message))
                    return;
                if (session.loggedIn())
                    reader.setPacketSizeLimit(session.packetSize());
            }
            std::optional<Clock::duration> timeout;
            if (!session.loggedIn()) {
                timeout = started + options_.loginTimeout - Clock::now();
                if (*timeout <= Clock::duration::zero())
                    throw Timeout();
            }
            std::size_t count = connection.readSome(buffer, timeout);
            session.statistics().bytesIn += count;
            reader.feed(std::span(buffer.data(), count));
        }
    }

    // While a result streams out, an ATTENTION may come in: read what has arrived, without waiting.
    static bool attentionArrived(Connection& connection, MessageReader& reader)
    {
        std::size_t waiting = connection.available();
        if (waiting > 0) {
            std::vector<std::uint8_t> bytes(std::min<std::size_t>(waiting, 64 * 1024));
            std::size_t count = connection.readSome(bytes, std::chrono::seconds(1));
            reader.feed(std::span(bytes.data(), count));
        }
        return reader.takeAttention();
    }

    void reapFinished()
    {
        std::lock_guard lock(mutex_);
        auto session = sessions_.begin();
        auto thread = threads_.begin();
        while (session != sessions_.end()) {
            if ((*session)->finished) {
                thread->join();
                session = sessions_.erase(session);
                thread = threads_.erase(thread);
            } else {
                ++session;
                ++thread;
            }
        }
    }

    void closeSessions()
    {
        // Each session waits in its own thread; ending the stream under it ends its wait, then the
        // session, whose connection to the server file rolls back what it left open.
        std::lock_guard lock(mutex_);
        for (auto& running : sessions_)
            if (!running->finished)
                ::shutdown(running->connection->socket().native_handle(), SHUT_RDWR);
    }

    Options options_;
    Report report_;
    std::string serverName_;
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::mutex mutex_;
    std::list<std::shared_ptr<Running>> sessions_;
    std::list<std::thread> threads_;
};

TdsServer::TdsServer(Options options, Report report) : impl_(std::make_unique<Impl>(std::move(options), std::move(report))) {}

TdsServer::~TdsServer() = default;

std::string TdsServer::endpoint() const
{
    auto local = impl_->local();
    return local.address().to_string() + ":" + std::to_string(local.port());
}

std::uint16_t TdsServer::port() const { return impl_->local().port(); }

void TdsServer::run() { impl_->run(); }

void TdsServer::stop() { impl_->stop(); }

}  // namespace pensora::tds
