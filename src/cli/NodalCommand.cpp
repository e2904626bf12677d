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

int runNodal(const std::string& workbook, bool yes)
{
    const std::vector<std::string> files{workbook};

    cli::TerminalOperator person(yes);
    person.setShowReports(true);
    store::TrackedConnection server(app::openConfiguredServer());
    auto settings = app::openSettingsStore();
    auto where = nodal::NodalInstallation::read(server, app::ProgramFolder::path());
    return cli::nodalOutcome(nodal::NodalFile(server, *settings, person, where).run(files[0]));
}

const cli::CommandRegistration registration{
    "nodal", "Write the state government's XML file of the nodal office from its workbook.",
    [](CLI::App& command) {
        auto options = std::make_shared<std::pair<std::string, bool>>();
        command.add_option("FILE", options->first, "the nodal office's workbook")->required();
        cli::addYes(command, options->second);
        return [options] { return runNodal(options->first, options->second); };
    }};

}  // namespace
