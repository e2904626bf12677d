// pensora-cli match-so: SO code matching without its window.
#include "app/ServerConnection.h"
#include "cli/Command.h"
#include "cli/ConfirmEntry.h"
#include "cli/TerminalOperator.h"
#include "mapping/ListEntry.h"
#include "mapping/SoMatching.h"
#include "store/TrackedConnection.h"

#include <iostream>

using namespace pensora;

namespace {

std::string openEntry(const std::vector<std::string>& entries, const std::string& code)
{
    for (const auto& entry : entries)
        if (mapping::ListEntry::fundaraCode(entry) == code)
            return entry;
    throw std::runtime_error("No open list row of this head office carries the code " + code + ".");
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
    return 0;
}

int runMatchSo(cli::Arguments& arguments)
{
    bool yes = arguments.flag("yes");
    bool all = arguments.flag("all");
    auto code = arguments.option("code");
    if (!arguments.positionals().empty() || all == code.has_value())
        throw cli::UsageError("give either --code CODE or --all");
    cli::TerminalOperator person(yes);
    store::TrackedConnection server(app::openConfiguredServer());
    std::string hoName = mapping::SoMatching::hoName(*app::openSettingsStore());
    if (hoName.empty())
        throw std::runtime_error("The head office is not matched yet: run pensora-cli match-ho first.");
    mapping::SoMatching matching(server, person);

    int status = all ? confirmAll(matching, hoName) : confirmOne(matching, hoName, *code);
    if (status != 1 && matching.pending(hoName))
        std::cout << "Mapping is still pending for some offices (pensora-cli report mapping --show lists them).\n";
    return status;
}

const cli::CommandRegistration registration{
    "match-so", "match-so (--code CODE | --all) [--yes]   confirm sub offices' list rows, one by one", runMatchSo};

}  // namespace
