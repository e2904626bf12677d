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
        throw cli::Refused("The office-code list holds no head office row: import the list first "
                                 "(pensora-cli import-codes).");
    if (!code)
        return entries.back();
    for (const auto& entry : entries)
        if (mapping::ListEntry::fundaraCode(entry) == *code)
            return entry;
    std::string offered;
    for (const auto& entry : entries)
        offered += "\n  " + entry;
    throw cli::Refused("No head office row of the list carries the code " + *code + ". The rows:" + offered);
}

struct MatchHoOptions {
    std::optional<std::string> code;
    bool yes = false;
};

int runMatchHo(const MatchHoOptions& options)
{
    const auto& code = options.code;
    cli::TerminalOperator person(options.yes);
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
    "match-ho", "Confirm the head office's row of the office-code list (resets every mapping).",
    [](CLI::App& command) {
        auto options = std::make_shared<MatchHoOptions>();
        cli::addOptional(command, "--code", options->code,
                         "the head office's Fundara Post code (else the row the window preselects, the last)");
        cli::addYes(command, options->yes);
        return [options] { return runMatchHo(*options); };
    }};

}  // namespace
