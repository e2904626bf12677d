// pensora-cli demo-data: makes a program folder to try the program in.
#include "app/ProgramFolder.h"
#include "cli/Command.h"
#include "demo/DemoFolder.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <limits>
#include <unistd.h>

using namespace pensora;

namespace {

long long number(cli::Arguments& arguments, const std::string& name, long long fallback, long long least)
{
    auto text = arguments.option(name);
    if (!text)
        return fallback;
    try {
        size_t used = 0;
        long long value = std::stoll(*text, &used);
        if (used == text->size() && value >= least && value <= std::numeric_limits<int>::max())
            return value;
    } catch (const std::exception&) {
    }
    throw cli::UsageError("--" + name + " needs a whole number of at least " + std::to_string(least));
}

int runDemoData(cli::Arguments& arguments)
{
    demo::DemoOptions options;
    options.offices = static_cast<int>(number(arguments, "offices", options.offices, 1));
    options.accounts = static_cast<int>(number(arguments, "accounts", options.accounts, 0));
    options.beneficiaries = static_cast<int>(number(arguments, "beneficiaries", options.beneficiaries, -1));
    if (auto seed = arguments.option("seed")) {
        try {
            size_t used = 0;
            options.seed = std::stoull(*seed, &used);
            if (used != seed->size())
                throw std::invalid_argument("seed");
        } catch (const std::exception&) {
            throw cli::UsageError("--seed needs a whole number");
        }
    }
    bool replace = arguments.flag("replace");
    if (!arguments.positionals().empty())
        throw cli::UsageError("unexpected argument " + arguments.positionals().front());

    const bool terminal = isatty(STDERR_FILENO);
    auto started = std::chrono::steady_clock::now();
    auto made = demo::makeDemoFolder(app::ProgramFolder::path(), options, replace, [&](long long done, long long total) {
        if (terminal)
            std::cerr << "\rBuilding the savings-bank server: office " << done << " of " << total << std::flush;
    });
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (terminal)
        std::cerr << "\n";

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
              << " Finacle accounts (a faulty copy beside it)\n";
    char timing[64];
    std::snprintf(timing, sizeof timing, "Made in %.1f s (seed %llu).\n", seconds, static_cast<unsigned long long>(options.seed));
    std::cout << timing;
    return 0;
}

const cli::CommandRegistration registration{
    "demo-data",
    "demo-data --home DIR [--offices N] [--accounts N] [--beneficiaries N] [--seed S] [--replace]", runDemoData};

}  // namespace
