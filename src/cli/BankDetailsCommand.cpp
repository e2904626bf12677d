// pensora-cli bank-details: shows or sets the HO's bank details and the nodal office.
#include "app/ServerConnection.h"
#include "cli/Command.h"
#include "store/BankDetails.h"

#include <iostream>

using namespace pensora;

namespace {

void print(const store::BankDetails& details)
{
    std::cout << "IFSC Code of Bank : " << details.ifscCode << "\n"
              << "HO Bank A/c No.   : " << details.bankAccount << "\n"
              << "Nodal office SOLID: " << details.nodalSolid << "\n"
              << "Nodal Office Name : " << details.nodalOffice << "\n";
}

struct BankDetailsOptions {
    std::optional<std::string> ifsc, account, solid, nodalOffice;
};

int runBankDetails(const BankDetailsOptions& options)
{
    const auto& [ifsc, account, solid, nodalOffice] = options;
    bool anyGiven = ifsc || account || solid || nodalOffice;
    bool allGiven = ifsc && account && solid && nodalOffice;
    if (anyGiven && !allGiven)
        throw cli::UsageError("give all four of --ifsc, --account, --solid and --nodal-office, or none to show them");

    auto store = app::openSettingsStore();
    auto current = store::BankDetails::load(*store);
    if (!current) {
        std::cerr << "First Update the Server details and use this option...\n";
        return cli::ExitCode::Refused;
    }
    if (!anyGiven) {
        print(*current);
        return 0;
    }
    store::BankDetails details = store::BankDetails{*ifsc, *account, *solid, *nodalOffice}.trimmed();
    for (const std::string* entry : {&details.ifscCode, &details.bankAccount, &details.nodalSolid, &details.nodalOffice})
        if (entry->empty())
            throw cli::UsageError("the bank details must not be empty");
    if (auto refusal = details.tooLong()) {
        std::cerr << *refusal << "\n";
        return cli::ExitCode::Refused;
    }
    details.save(*store);
    print(details);
    return 0;
}

const cli::CommandRegistration registration{
    "bank-details", "Show the HO's bank details and the nodal office, or keep new ones (all four together).",
    [](CLI::App& command) {
        auto options = std::make_shared<BankDetailsOptions>();
        cli::addOptional(command, "--ifsc", options->ifsc, "IFSC code of the HO's bank (at most 13 characters)");
        cli::addOptional(command, "--account", options->account, "HO bank account number (at most 20)");
        cli::addOptional(command, "--solid", options->solid, "nodal office SOLID (at most 8)");
        cli::addOptional(command, "--nodal-office", options->nodalOffice, "nodal office name (at most 50)");
        return [options] { return runBankDetails(*options); };
    }};

}  // namespace
