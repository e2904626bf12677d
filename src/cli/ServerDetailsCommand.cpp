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

int runServerDetails(cli::Arguments& arguments)
{
    auto server = arguments.option("server");
    bool save = arguments.flag("save");
    bool yes = arguments.flag("yes");
    arguments.positionals();
    if (!server)
        throw cli::UsageError("--server NAME is required");
    // The window's server box upper-cases what is typed; the command keeps the same names.
    for (char& c : *server)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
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
    "server-details", "server-details --server NAME [--save] [--yes]   test (and keep) the server name and sa password",
    runServerDetails};

}  // namespace
