// The district run of the SSP master file as a head office runs it: `pensora-cli generate`
// through unixODBC and FreeTDS to the embedded server over TDS, against the same run in-process.
//
//   bench_OverTdsBench [OFFICES] [ACCOUNTS] [ROWS] [RUNS]     (defaults 60 300000 65000 3)
//
// Makes a demo folder (kept and reused under PENSORA_BENCH_DIR when set), then times RUNS runs
// of generate per way, keeping the best: in-process on the embedded server, over loopback to a
// TDS server of the bench's own (Pensora's serve, in a thread of this process), and over the
// same server waiting 1 ms before answering each request, as a post office's LAN adds. For each
// it prints the round trips (requests the server answered), the bytes each way, the wall-clock
// time and the CPU time of the command and of the server. Targets: at most 600 round trips; over
// loopback within 1.5 times the in-process run; with 1 ms a round trip at most 2 s slower than
// over loopback. Run it niced on a quiet machine: build/bench/bench_OverTdsBench
#include "BenchProcess.h"

#include "demo/DemoFolder.h"
#include "tds/TdsServer.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <regex>
#include <thread>

using namespace pensora;
using namespace pensora::bench;

namespace {

constexpr const char* password = "bench;1";

struct Traffic {
    long long requests = 0;
    long long bytesIn = 0;
    long long bytesOut = 0;
};

Times generate(const fs::path& home, int runs)
{
    Times best;
    for (int i = 0; i < runs; ++i)
        best = best.best(command(home, {"generate", "--workbook", (home / demo::DemoFolder::workbookFileName).string(),
                                        "--kind", "MC", "--yes"})
                             .times);
    return best;
}

double processCpu()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The embedded server of the folder over TDS in a thread of the bench, with the traffic of its
// busiest session (the generation's) read from the line it prints when a session ends.
class Server {
public:
    Server(const fs::path& home, std::chrono::microseconds delay)
    {
        tds::TdsServer::Options options;
        options.serverFile = home / "embedded-server.db";
        options.password = password;
        options.port = 0;
        options.roundTripDelay = delay;
        server_ = std::make_unique<tds::TdsServer>(options, [this](const std::string& line) { record(line); });
        thread_ = std::thread([this] { server_->run(); });
    }
    ~Server()
    {
        server_->stop();
        thread_.join();
    }
    std::string name() const { return "127.0.0.1," + std::to_string(server_->port()); }
    Traffic busiest()
    {
        std::lock_guard lock(mutex_);
        return busiest_;
    }
    void forget()
    {
        std::lock_guard lock(mutex_);
        busiest_ = {};
    }

private:
    void record(const std::string& line)
    {
        static const std::regex numbers(
            "([0-9]+) requests, [0-9]+ statements, [0-9]+ rows sent, ([0-9]+) bytes in, ([0-9]+) bytes out");
        std::smatch found;
        if (!std::regex_search(line, found, numbers))
            return;
        Traffic traffic{std::stoll(found[1]), std::stoll(found[2]), std::stoll(found[3])};
        std::lock_guard lock(mutex_);
        if (traffic.requests > busiest_.requests)
            busiest_ = traffic;
    }

    std::unique_ptr<tds::TdsServer> server_;
    std::thread thread_;
    std::mutex mutex_;
    Traffic busiest_;
};

struct Row {
    std::string way;
    Times times;
    double serverCpu = 0;
    Traffic traffic;
};

Row overTds(const fs::path& home, int runs, std::chrono::microseconds delay, const std::string& way)
{
    Server server(home, delay);
    mapOffices(home, server.name());
    server.forget();
    double cpuBefore = processCpu();
    Times best = generate(home, runs);
    double serverCpu = (processCpu() - cpuBefore) / runs;
    return {way, best, serverCpu, server.busiest()};
}

}  // namespace

int main(int argc, char** argv)
{
    int offices = number(argc, argv, 1, 60), accounts = number(argc, argv, 2, 300000);
    int rows = number(argc, argv, 3, 65000), runs = number(argc, argv, 4, 3);
    const char* kept = std::getenv("PENSORA_BENCH_DIR");
    fs::path root = kept ? fs::path(kept) : fs::temp_directory_path() / "pensora-over-tds-bench";
    fs::path home = root / ("over-tds-" + std::to_string(offices) + "-" + std::to_string(accounts) + "-" +
                            std::to_string(rows));
    setenv("PENSORA_SA_PASSWORD", password, 1);
    try {
        if (!fs::exists(home / "bench-ready")) {
            std::cout << "Making " << home.string() << "..." << std::endl;
            demo::DemoOptions options;
            options.offices = offices;
            options.accounts = accounts;
            options.beneficiaries = rows;
            demo::makeDemoFolder(home, options, true);
            std::ofstream(home / "bench-ready") << "ready\n";
        }
        std::vector<Row> table;
        mapOffices(home, "EMBEDDED");
        table.push_back({"in-process", generate(home, runs), 0, {}});
        table.push_back(overTds(home, runs, std::chrono::microseconds(0), "over TDS, loopback"));
        table.push_back(overTds(home, runs, std::chrono::microseconds(1000), "over TDS, +1 ms a round trip"));

        std::printf("\n%d offices, %d accounts, %d beneficiaries; best of %d\n", offices, accounts, rows, runs);
        std::printf("%-30s %9s %12s %12s %8s %8s %10s\n", "way", "requests", "bytes in", "bytes out", "wall s",
                    "cli cpu", "server cpu");
        for (const auto& row : table)
            std::printf("%-30s %9lld %12lld %12lld %8.2f %8.2f %10.2f\n", row.way.c_str(), row.traffic.requests,
                        row.traffic.bytesIn, row.traffic.bytesOut, row.times.wall, row.times.cpu, row.serverCpu);
        const Row &inProcess = table[0], &loopback = table[1], &delayed = table[2];
        bool fewTrips = loopback.traffic.requests <= 600;
        bool closeToInProcess = loopback.times.wall <= 1.5 * inProcess.times.wall;
        bool lanCost = delayed.times.wall - loopback.times.wall <= 2.0;
        std::printf("round trips %lld (target <= 600): %s\n", loopback.traffic.requests, fewTrips ? "met" : "MISSED");
        std::printf("loopback / in-process wall %.2f (target <= 1.5): %s\n", loopback.times.wall / inProcess.times.wall,
                    closeToInProcess ? "met" : "MISSED");
        std::printf("+1 ms a round trip costs %.2f s (target <= 2 s): %s\n", delayed.times.wall - loopback.times.wall,
                    lanCost ? "met" : "MISSED");
        if (!kept)
            fs::remove_all(root);
        return fewTrips && closeToInProcess && lanCost ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
