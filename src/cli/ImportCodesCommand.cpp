// pensora-cli import-codes: the office-code list import without its window.
#include "app/ServerConnection.h"
#include "cli/Command.h"
#include "cli/TerminalOperator.h"
#include "mapping/KivoImport.h"
#include "store/TrackedConnection.h"

#include <iostream>

using namespace pensora;

namespace {

// Exit codes: 0 imported, 1 failed, 2 the operator kept the list that was there, 3 busy.
int runImportCodes(bool yes)
{
    cli::TerminalOperator person(yes);
    store::TrackedConnection server(app::openConfiguredServer());
    auto result = mapping::KivoImport(server, person).run();
    switch (result.outcome) {
    case mapping::KivoImport::Outcome::Imported:
        std::cout << mapping::KivoImport::loadedCount(result.offices) << "\n";
        std::cout << "Next: pensora-cli match-ho --code CODE (the head office's Fundara Post code)\n";
        return 0;
    case mapping::KivoImport::Outcome::Declined:
        std::cout << "The office-code list was kept; nothing changed.\n";
        return cli::ExitCode::Refused;
    case mapping::KivoImport::Outcome::Failed:
        break;
    }
    return 1;
}

const cli::CommandRegistration registration{
    "import-codes",
    "Rebuild the register of post offices and load NregFundaraCodes.csv of the program folder (resets every "
    "mapping). Exit 0 imported, 1 failed, 2 the list was kept, 3 busy.",
    [](CLI::App& command) {
        auto yes = std::make_shared<bool>(false);
        cli::addYes(command, *yes);
        return [yes] { return runImportCodes(*yes); };
    }};

}  // namespace
