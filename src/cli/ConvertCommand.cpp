// pensora-cli convert: listed NS accounts of one office to an SSP account type, without the window.
#include "app/ServerConnection.h"
#include "cli/Command.h"
#include "cli/TerminalOperator.h"
#include "conversion/SspConversion.h"
#include "store/TrackedConnection.h"

#include <algorithm>
#include <iostream>

using namespace pensora;

namespace {

conversion::SspType sspType(const std::optional<std::string>& code)
{
    if (!code)
        throw cli::UsageError("--type H1 (Window) or --type H2 (Door Step) is needed");
    if (*code == "H1")
        return conversion::SspType::Window;
    if (*code == "H2")
        return conversion::SspType::DoorStep;
    throw cli::UsageError("--type is H1 (Window) or H2 (Door Step)");
}

// The office as the window offers it: the installation's own office, or at a head office one of its SOs.
void checkOffice(conversion::SspConversion& conversion, const std::string& office)
{
    auto offered = conversion.offices();
    if (std::find(offered.begin(), offered.end(), office) != offered.end())
        return;
    std::string names;
    for (const auto& name : offered)
        names += "\n  " + name;
    throw std::runtime_error("The office " + office + " is not one this installation converts. The offices:" +
                             (names.empty() ? std::string(" none") : names));
}

int runConvert(cli::Arguments& arguments)
{
    auto office = arguments.option("office");
    auto type = sspType(arguments.option("type"));
    bool yes = arguments.flag("yes");
    auto files = arguments.positionals();
    if (!office)
        throw cli::UsageError("--office NAME is needed");
    if (files.size() != 1)
        throw cli::UsageError("give exactly one workbook file");

    cli::TerminalOperator person(yes);
    store::TrackedConnection server(app::openConfiguredServer());
    conversion::SspConversion conversion(server, person);
    checkOffice(conversion, *office);
    auto result = conversion.run(*office, type, files[0]);

    using Outcome = conversion::SspConversion::Outcome;
    switch (result.outcome) {
    case Outcome::NothingListed:
        std::cout << "The workbook lists no account; nothing changed.\n";
        return 0;
    case Outcome::NoneToUpdate:
    case Outcome::Declined:
        std::cout << "Counted " << result.counted << " listed NS accounts; nothing changed.\n";
        return 0;
    case Outcome::Converted:
        std::cout << "Counted " << result.counted << " listed NS accounts; " << result.changed << " changed to "
                  << conversion::typeCode(type) << ", " << result.leftAlone.size() << " listed accounts left alone.\n";
        return 0;
    case Outcome::Refused:
    case Outcome::Busy:
    case Outcome::Failed:
        break;
    }
    return 1;
}

const cli::CommandRegistration registration{
    "convert", "convert --office NAME --type H1|H2 FILE [--yes]   (listed NS accounts to SSP Window or Door Step)",
    runConvert};

}  // namespace
