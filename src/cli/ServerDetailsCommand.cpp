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
    if (details.connect(*server, password) != app::ServerDetails::ConnectResult::Connected)
        return 1;
    std::cout << "Connected to " << session.values.serverName << "\n";
    if (!save)
        return 0;
    return details.save(*server, password) == app::ServerDetails::SaveResult::Saved ? 0 : 1;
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
