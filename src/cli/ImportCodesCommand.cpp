// pensora-cli import-codes: the office-code list import without its window.
#include "app/ServerConnection.h"
#include "cli/Command.h"
#include "cli/TerminalOperator.h"
#include "mapping/KivoImport.h"
#include "store/TrackedConnection.h"

#include <iostream>

using namespace pensora;

namespace {

// Exit codes: 0 imported, 1 failed, 3 the operator kept the list that was there.
int runImportCodes(cli::Arguments& arguments)
{
    bool yes = arguments.flag("yes");
    if (!arguments.positionals().empty())
        throw cli::UsageError("import-codes takes no file: the list is NregFundaraCodes.csv of the program folder");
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
        return 3;
    case mapping::KivoImport::Outcome::Failed:
        break;
    }
    return 1;
}

const cli::CommandRegistration registration{
    "import-codes",
    "import-codes [--yes]   rebuild the register and load NregFundaraCodes.csv (resets every mapping)",
    runImportCodes};

}  // namespace
