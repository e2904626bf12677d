// pensora-cli finacle: the nodal office's Finacle import without its window.
#include "app/ProgramFolder.h"
#include "app/ServerConnection.h"
#include "cli/Command.h"
#include "cli/NodalOutcome.h"
#include "cli/TerminalOperator.h"
#include "nodal/FinacleImport.h"
#include "store/TrackedConnection.h"

using namespace pensora;

namespace {

int runFinacle(cli::Arguments& arguments)
{
    bool yes = arguments.flag("yes");
    auto files = arguments.positionals();
    if (files.size() != 1)
        throw cli::UsageError("give exactly one workbook file");

    cli::TerminalOperator person(yes);
    person.setShowReports(true);
    auto settings = app::openSettingsStore();
    auto bank = nodal::FinacleImport::bankDetails(*settings);
    if (!bank) {
        person.inform(nodal::FinacleImport::BankDetailsMissing, "Info Done");
        std::cerr << "Save them first: pensora-cli bank-details --ifsc CODE --account NUMBER --solid SOLID "
                     "--nodal-office NAME\n";
        return 2;
    }
    store::TrackedConnection server(app::openConfiguredServer());
    auto where = nodal::NodalInstallation::read(server, app::ProgramFolder::path());
    return cli::nodalOutcome(nodal::FinacleImport(server, *settings, person, where, *bank).run(files[0]));
}

const cli::CommandRegistration registration{
    "finacle", "finacle FILE [--yes]   (the nodal office's Finacle workbook: XML file, then recorded in finaclemaster)",
    runFinacle};

}  // namespace
