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

int runFinacle(const std::string& workbook, bool yes)
{
    const std::vector<std::string> files{workbook};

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
    "finacle", "Import the nodal office's Finacle workbook: its XML file, then the accounts recorded in finaclemaster.",
    [](CLI::App& command) {
        auto options = std::make_shared<std::pair<std::string, bool>>();
        command.add_option("FILE", options->first, "the Finacle workbook")->required();
        cli::addYes(command, options->second);
        return [options] { return runFinacle(options->first, options->second); };
    }};

}  // namespace
