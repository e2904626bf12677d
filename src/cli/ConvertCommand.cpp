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
    throw cli::Refused("The office " + office + " is not one this installation converts. The offices:" +
                             (names.empty() ? std::string(" none") : names));
}

struct ConvertOptions {
    std::optional<std::string> office, type;
    bool yes = false;
    std::vector<std::string> files;
};

int runConvert(const ConvertOptions& options)
{
    const auto& [office, typeCode, yes, files] = options;
    auto type = sspType(typeCode);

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
        return cli::ExitCode::Refused;
    case Outcome::Busy:
        return cli::ExitCode::Busy;
    case Outcome::Failed:
        break;
    }
    return cli::ExitCode::Failed;
}

const cli::CommandRegistration registration{
    "convert", "Convert the NS accounts a workbook lists, of one office, to SSP Window (H1) or Door Step (H2).",
    [](CLI::App& command) {
        auto options = std::make_shared<ConvertOptions>();
        cli::addOptional(command, "--office", options->office, "the office whose accounts are converted")->required();
        cli::addOptional(command, "--type", options->type, "the SSP type: H1 (Window) or H2 (Door Step)")->required();
        cli::addYes(command, options->yes);
        command.add_option("FILE", options->files, "the workbook listing the accounts")->required()->expected(1);
        return [options] { return runConvert(*options); };
    }};

}  // namespace
