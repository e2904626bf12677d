// pensora-cli match-so: SO code matching without its window.
#include "app/ServerConnection.h"
#include "cli/Command.h"
#include "cli/ConfirmEntry.h"
#include "cli/TerminalOperator.h"
#include "mapping/ListEntry.h"
#include "mapping/SoMatching.h"
#include "store/TrackedConnection.h"

#include <algorithm>
#include <iostream>

using namespace pensora;

namespace {

std::string openEntry(const std::vector<std::string>& entries, const std::string& code)
{
    for (const auto& entry : entries)
        if (mapping::ListEntry::fundaraCode(entry) == code)
            return entry;
    throw cli::Refused("No open list row of this head office carries the code " + code + ".");
}

int confirmOne(mapping::SoMatching& matching, const std::string& hoName, const std::string& code)
{
    std::string entry = openEntry(matching.entries(hoName), code);
    if (int result = cli::confirmEntry(matching, entry); result != 0)
        return result;
    std::cout << "Confirmed " << mapping::ListEntry::officeName(entry) << " under " << code << "\n";
    return 0;
}

int confirmAll(mapping::SoMatching& matching, const std::string& hoName)
{
    auto done = matching.confirmEveryRegistered(hoName, [](const mapping::SoMatching::Confirmation& office) {
        std::cout << (office.confirmed ? "Confirmed " : "Not confirmed ") << office.officeName << " under "
                  << office.fundaraCode << std::endl;
    });
    if (done.empty())
        std::cout << "No open list row of this head office carries a code of the register.\n";
    // A row left unconfirmed was refused (busy, unanswered) or failed: its message says which.
    bool allConfirmed = std::all_of(done.begin(), done.end(), [](const auto& office) { return office.confirmed; });
    return allConfirmed ? cli::ExitCode::Done : cli::ExitCode::Failed;
}

struct MatchSoOptions {
    std::optional<std::string> code;
    bool all = false;
    bool yes = false;
};

int runMatchSo(const MatchSoOptions& options)
{
    const bool all = options.all;
    const auto& code = options.code;
    cli::TerminalOperator person(options.yes);
    store::TrackedConnection server(app::openConfiguredServer());
    std::string hoName = mapping::SoMatching::hoName(*app::openSettingsStore());
    if (hoName.empty())
        throw cli::Refused("The head office is not matched yet: run pensora-cli match-ho first.");
    mapping::SoMatching matching(server, person);

    int status = all ? confirmAll(matching, hoName) : confirmOne(matching, hoName, *code);
    if (status != 1 && matching.pending(hoName))
        std::cout << "Mapping is still pending for some offices (pensora-cli report mapping --show lists them).\n";
    return status;
}

const cli::CommandRegistration registration{
    "match-so", "Confirm sub offices' rows of the office-code list against the register, one by one.",
    [](CLI::App& command) {
        auto options = std::make_shared<MatchSoOptions>();
        auto* which = command.add_option_group("which rows", "one row by its code, or every row the register knows");
        cli::addOptional(*which, "--code", options->code, "the sub office's Fundara Post code");
        which->add_flag("--all", options->all, "every open row whose code the register knows");
        which->require_option(1);
        cli::addYes(command, options->yes);
        return [options] { return runMatchSo(*options); };
    }};

}  // namespace
