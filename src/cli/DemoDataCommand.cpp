// pensora-cli demo-data: makes a program folder to try the program in.
#include "app/ProgramFolder.h"
#include "cli/Command.h"
#include "cli/ProgressLine.h"
#include "demo/DemoFolder.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <limits>

using namespace pensora;

namespace {

struct DemoDataOptions {
    demo::DemoOptions demo;
    bool replace = false;
};

int runDemoData(const DemoDataOptions& options)
{
    auto started = std::chrono::steady_clock::now();
    cli::ProgressLine progress;
    auto made = demo::makeDemoFolder(app::ProgramFolder::path(), options.demo, options.replace,
                                     [&](long long done, long long total) {
                                         progress.show("Building the savings-bank server, offices built", done, total);
                                     });
    progress.end();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const auto& ho = made.bank.headOffice();
    std::cout << "Demo program folder " << made.folder.string() << "\n"
              << "  " << made.serverFile.filename().string() << ": head office " << ho.name << " (" << ho.pincode
              << ") and " << made.bank.offices.size() - 1 << " sub offices, " << made.bank.accountCount()
              << " accounts, " << made.bank.pensioners().size() << " SSP pensioners\n"
              << "  " << made.officeCodeList.filename().string() << ": " << made.bank.offices.size() << " offices\n"
              << "  " << made.workbook.filename().string() << ": " << made.beneficiaries << " beneficiaries\n"
              << "  " << made.nodalWorkbooks.nodal.filename().string() << ": " << made.nodalWorkbooks.nodalRows
              << " nodal-office accounts (a faulty copy beside it)\n"
              << "  " << made.nodalWorkbooks.finacle.filename().string() << ": " << made.nodalWorkbooks.finacleRows
              << " Finacle accounts (a faulty copy beside it)\n"
              << "  " << made.conversionList.filename().string() << ": accounts of " << ho.name
              << " to convert to SSP\n";
    char timing[64];
    std::snprintf(timing, sizeof timing, "Made in %.1f s (seed %llu).\n", seconds, static_cast<unsigned long long>(options.demo.seed));
    std::cout << timing;
    return 0;
}

const cli::CommandRegistration registration{
    "demo-data", "Make a program folder to try the program in: an embedded savings-bank server with realistic data, "
                 "the office-code list and the workbooks to match.",
    [](CLI::App& command) {
        auto options = std::make_shared<DemoDataOptions>();
        auto& demo = options->demo;
        constexpr int most = std::numeric_limits<int>::max();
        command.add_option("--offices", demo.offices, "offices, the head office included")
            ->check(CLI::Range(1, most))
            ->capture_default_str();
        command.add_option("--accounts", demo.accounts, "savings accounts in all")
            ->check(CLI::Range(0, most))
            ->capture_default_str();
        command.add_option("--beneficiaries", demo.beneficiaries, "rows of the beneficiary workbook (-1: one a pensioner)")
            ->check(CLI::Range(-1, most))
            ->capture_default_str();
        command.add_option("--seed", demo.seed, "the seed of the random data")->capture_default_str();
        command.add_flag("--replace", options->replace, "replace a savings-bank server the folder already holds");
        return [options] { return runDemoData(*options); };
    }};

}  // namespace
