// pensora-cli match-ho: HO code matching without its window.
#include "app/ServerConnection.h"
#include "cli/Command.h"
#include "cli/ConfirmEntry.h"
#include "cli/TerminalOperator.h"
#include "mapping/HoMatching.h"
#include "mapping/ListEntry.h"
#include "store/TrackedConnection.h"

#include <iostream>

using namespace pensora;

namespace {

// The entry of the list with this Fundara Post code; without a code the one the window
// preselects (the last).
std::string chosenEntry(const std::vector<std::string>& entries, const std::optional<std::string>& code)
{
    if (entries.empty())
        throw std::runtime_error("The office-code list holds no head office row: import the list first "
                                 "(pensora-cli import-codes).");
    if (!code)
        return entries.back();
    for (const auto& entry : entries)
        if (mapping::ListEntry::fundaraCode(entry) == *code)
            return entry;
    std::string offered;
    for (const auto& entry : entries)
        offered += "\n  " + entry;
    throw std::runtime_error("No head office row of the list carries the code " + *code + ". The rows:" + offered);
}

int runMatchHo(cli::Arguments& arguments)
{
    bool yes = arguments.flag("yes");
    auto code = arguments.option("code");
    if (!arguments.positionals().empty())
        throw cli::UsageError("match-ho takes only --code and --yes");
    cli::TerminalOperator person(yes);
    store::TrackedConnection server(app::openConfiguredServer());
    auto settings = app::openSettingsStore();
    mapping::HoMatching matching(server, person, *settings);

    std::string entry = chosenEntry(matching.entries(), code);
    if (int result = cli::confirmEntry(matching, entry); result != 0)
        return result;
    std::cout << "Head office " << mapping::ListEntry::officeName(entry) << " confirmed under "
              << mapping::ListEntry::fundaraCode(entry) << ". Next: pensora-cli match-so --all\n";
    return 0;
}

const cli::CommandRegistration registration{
    "match-ho", "match-ho [--code CODE] [--yes]   confirm the head office's list row (resets every mapping)",
    runMatchHo};

}  // namespace
