// pensora-cli startup: the start-up sequence of the main window, without the window.
#include "app/EnvironmentKeyring.h"
#include "app/Session.h"
#include "app/StartupSequence.h"
#include "cli/Command.h"
#include "cli/PasswordPrompt.h"
#include "cli/TerminalOperator.h"

#include <iostream>

using namespace pensora;

namespace {

// Exit codes: how the start-up ended, as every command's.
constexpr int Completed = 0;
constexpr int Failed = 1;
constexpr int Refused = 2;  // the server details are needed, or a check ended the program
constexpr int Busy = 3;     // another run held the working tables, which were left alone

int runStartup(bool yes)
{
    app::EnvironmentKeyring keyring;
    app::Session session(keyring);
    cli::TerminalOperator person(yes);
    app::StartupSequence sequence(
        session, person,
        [] { std::cerr << "The server details are needed: run pensora-cli server-details --server NAME --save\n"; },
        [](const std::string& serverName) -> std::optional<std::string> {
            try {
                return cli::saPassword(serverName);
            } catch (const cli::UsageError& refused) {
                std::cerr << "pensora-cli startup: " << refused.what() << "\n";
                return std::nullopt;
            }
        });
    auto result = sequence.run();
    if (result.failed)
        return Failed;
    switch (result.outcome) {
    case app::StartupSequence::Outcome::HandOver:
        std::cerr << "Start-up handed over to the server details: run pensora-cli server-details --server NAME "
                     "--save (the password from PENSORA_SA_PASSWORD or asked).\n";
        return Refused;
    case app::StartupSequence::Outcome::EndProgram:
        return Refused;
    case app::StartupSequence::Outcome::ShowMainWindow:
        break;
    }
    const auto& values = session.values;
    std::cout << "Start-up complete: " << values.officeName << " (category " << values.officeCategory
              << ", pincode " << values.officePincode << "), HO " << values.hoName << ", server "
              << values.serverName << (result.subOfficeMenu ? "; head-office menu items disabled" : "") << "\n";
    return result.tablesBusy ? Busy : Completed;
}

const cli::CommandRegistration registration{
    "startup",
    "Run the start-up sequence of the main window. Exit 0 done, 1 failed, 2 server details needed or ended, 3 working tables busy.",
    [](CLI::App& command) {
        auto yes = std::make_shared<bool>(false);
        cli::addYes(command, *yes);
        return [yes] { return runStartup(*yes); };
    }};

}  // namespace
