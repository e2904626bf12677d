// pensora-cli server-details: Connect, then Save, of the server-details window.
#include "app/EnvironmentKeyring.h"
#include "app/ServerDetails.h"
#include "app/Session.h"
#include "cli/Command.h"
#include "cli/PasswordPrompt.h"
#include "cli/TerminalOperator.h"

#include <cctype>
#include <iostream>
#include <stdexcept>

using namespace pensora;

namespace {

struct ServerDetailsOptions {
    std::string server;
    bool save = false;
    bool yes = false;
};

int runServerDetails(const ServerDetailsOptions& options)
{
    // The window's server box upper-cases what is typed; the command keeps the same names.
    auto server = std::make_optional(options.server);
    for (char& c : *server)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool save = options.save;
    const bool yes = options.yes;
    std::string password = cli::saPassword(*server);

    app::EnvironmentKeyring keyring;
    app::Session session(keyring);
    cli::TerminalOperator person(yes);
    app::ServerDetails details(session, person);
    switch (details.connect(*server, password)) {
    case app::ServerDetails::ConnectResult::Connected:
        break;
    case app::ServerDetails::ConnectResult::MissingServerName:
    case app::ServerDetails::ConnectResult::MissingPassword:
        return cli::ExitCode::Refused;
    case app::ServerDetails::ConnectResult::Failed:
        return cli::ExitCode::Failed;
    }
    std::cout << "Connected to " << session.values.serverName << "\n";
    if (!save)
        return 0;
    switch (details.save(*server, password)) {
    case app::ServerDetails::SaveResult::Saved:
        return cli::ExitCode::Done;
    case app::ServerDetails::SaveResult::Refused:  // another run holds the working tables
        return cli::ExitCode::Busy;
    case app::ServerDetails::SaveResult::MissingServerName:
    case app::ServerDetails::SaveResult::MissingPassword:
    case app::ServerDetails::SaveResult::EndProgram:
        break;
    }
    return cli::ExitCode::Refused;
}

const cli::CommandRegistration registration{
    "server-details",
    "Test the savings-bank server's name and sa password (Connect), and with --save keep them (Save). The password "
    "comes from PENSORA_SA_PASSWORD, else it is asked on the terminal.",
    [](CLI::App& command) {
        auto options = std::make_shared<ServerDetailsOptions>();
        command.add_option("--server", options->server, "the server name (EMBEDDED for the embedded server)")
            ->required();
        command.add_flag("--save", options->save, "keep the entries and prepare the server, as Save does");
        cli::addYes(command, options->yes);
        return [options] { return runServerDetails(*options); };
    }};

}  // namespace
