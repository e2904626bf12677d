// pensora-cli nodal: the nodal office's XML file without its window.
#include "app/ProgramFolder.h"
#include "app/ServerConnection.h"
#include "cli/Command.h"
#include "cli/NodalOutcome.h"
#include "cli/TerminalOperator.h"
#include "nodal/NodalFile.h"
#include "store/TrackedConnection.h"

using namespace pensora;

namespace {

int runNodal(cli::Arguments& arguments)
{
    bool yes = arguments.flag("yes");
    auto files = arguments.positionals();
    if (files.size() != 1)
        throw cli::UsageError("give exactly one workbook file");

    cli::TerminalOperator person(yes);
    person.setShowReports(true);
    store::TrackedConnection server(app::openConfiguredServer());
    auto settings = app::openSettingsStore();
    auto where = nodal::NodalInstallation::read(server, app::ProgramFolder::path());
    return cli::nodalOutcome(nodal::NodalFile(server, *settings, person, where).run(files[0]));
}

const cli::CommandRegistration registration{
    "nodal", "nodal FILE [--yes]   (the state government's XML file of the nodal office from its workbook)",
    runNodal};

}  // namespace
