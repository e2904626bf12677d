// pensora-cli serve: the program folder's embedded server as a TDS server, for any SQL Server
// client (FreeTDS, the usual tools) on this machine or a trusted room.
#include "app/ProgramFolder.h"
#include "app/ServerConnection.h"
#include "cli/Command.h"
#include "cli/PasswordPrompt.h"
#include "sql/EmbeddedServer.h"
#include "tds/TdsServer.h"

#include <csignal>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <thread>

using namespace pensora;

namespace {

struct ServeOptions {
    std::string listen = "127.0.0.1:1433";
    double delayMs = 0;
};

tds::TdsServer::Options listenOn(const std::string& listen)
{
    tds::TdsServer::Options options;
    size_t colon = listen.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == listen.size())
        throw cli::UsageError("--listen takes ADDRESS:PORT, such as 127.0.0.1:1433");
    options.address = listen.substr(0, colon);
    if (options.address.front() == '[' && options.address.back() == ']')
        options.address = options.address.substr(1, options.address.size() - 2);
    try {
        size_t used = 0;
        int port = std::stoi(listen.substr(colon + 1), &used);
        if (used != listen.size() - colon - 1 || port < 0 || port > 65535)
            throw std::out_of_range("port");
        options.port = static_cast<std::uint16_t>(port);
    } catch (const std::logic_error&) {
        throw cli::UsageError("--listen takes a port from 0 to 65535 after the colon");
    }
    return options;
}

int runServe(const ServeOptions& serve)
{
    auto options = listenOn(serve.listen);
    options.roundTripDelay = std::chrono::microseconds(static_cast<long long>(serve.delayMs * 1000));
    options.serverFile = app::ProgramFolder::path() / app::EmbeddedServerFile;
    options.password = cli::saPassword("this server");
    if (options.password.empty())
        throw cli::UsageError("the sa password must not be empty");
    // Opened once here so that a folder whose server cannot be opened is told at once, not at the
    // first login.
    sql::EmbeddedServer::open(options.serverFile);

    // Signals are taken by one thread of ours; every other thread, the sessions' too, blocks them.
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::mutex output;
    tds::TdsServer server(options, [&](const std::string& line) {
        std::lock_guard lock(output);
        std::cout << line << std::endl;
    });
    {
        std::lock_guard lock(output);
        std::cout << "Listening on " << server.endpoint() << " for " << options.serverFile.string()
                  << " (no encryption: for this machine or a trusted room only). Ctrl+C stops." << std::endl;
    }
    std::thread signalWaiter([&] {
        int received = 0;
        sigwait(&signals, &received);
        server.stop();
    });
    server.run();
    // The waiter may still wait when run() ended otherwise; a signal of our own ends it.
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    signalWaiter.join();
    std::cout << "Stopped." << std::endl;
    return 0;
}

const cli::CommandRegistration registration{
    "serve",
    "Serve the program folder's embedded server over TDS to SQL Server clients (FreeTDS, tsql, ODBC), as sa "
    "with the password of PENSORA_SA_PASSWORD (else asked). Traffic is not encrypted: listen only on this "
    "machine or in a trusted room.",
    [](CLI::App& command) {
        auto options = std::make_shared<ServeOptions>();
        command.add_option("--listen", options->listen, "ADDRESS:PORT to listen on (default 127.0.0.1:1433)");
        command.add_option("--delay-ms", options->delayMs,
                           "wait this long before answering each request, as a network's round trip adds")
            ->check(CLI::Range(0.0, 10000.0));
        return [options] { return runServe(*options); };
    }};

}  // namespace
