// pensora-cli generate: the SSP master file without its window.
#include "app/ServerConnection.h"
#include "cli/Command.h"
#include "cli/TerminalOperator.h"
#include "masterfile/MasterFileGeneration.h"
#include "store/TrackedConnection.h"

#include <iostream>
#include <memory>

using namespace pensora;

namespace {

using Kind = masterfile::GenerationOutcome::Kind;

masterfile::LayoutOption layout(const std::optional<std::string>& kind)
{
    if (kind == "MC")
        return masterfile::LayoutOption::MC;
    if (kind == "Village")
        return masterfile::LayoutOption::Village;
    throw cli::UsageError("--kind must be MC or Village");
}

// The installation's own office, which names the part files, as the start-up reads it.
masterfile::OwnOffice ownOffice(sql::Connection& server)
{
    auto office = server.query("select a.pocategory,a.poname,b.pincode from post.dcl.default_po_name a, "
                               "post.dcl.poinfo b where a.pocode = b.pocode ");
    if (office->empty())
        throw std::runtime_error("Information related to Post office not avaialbel in Fundarapost hence exits...");
    return {office->value(size_t{1}).toTrimmedText(), office->value(size_t{2}).toTrimmedText()};
}

int report(const masterfile::GenerationOutcome& outcome)
{
    switch (outcome.kind) {
    case Kind::Completed:
        std::cout << outcome.records << " records in " << outcome.parts.size() << " part file(s):\n";
        for (const auto& part : outcome.parts)
            std::cout << "  " << part.string() << "\n";
        std::cout << "Accounts missing in the state data: " << outcome.missingInStateData.string() << "\n"
                  << "Beneficiaries missing in Fundarapost: " << outcome.missingInFundarapost.string() << "\n"
                  << "What was sent: " << outcome.manifest.string() << "\n";
        if (outcome.namesCut)
            std::cout << "Names cut to their column: " << outcome.namesCut->string() << "\n";
        return 0;
    case Kind::StoppedByCheck:
        std::cerr << "Stopped by the pension-ID check; its report: " << outcome.checkReport.string() << "\n";
        return 2;
    case Kind::StoppedByRule:
        std::cerr << "No part file was written: pension IDs would give doubled or false records; the report: "
                  << outcome.checkReport.string() << "\n";
        return 2;
    case Kind::PathRefused:
    case Kind::WorkbookRefused:
        std::cerr << "The workbook was refused.\n";
        return 2;
    case Kind::Refused:
        return 2;
    case Kind::Declined:
        std::cerr << "No part file was written: the earlier run's files are kept (--yes replaces them).\n";
        return 2;
    case Kind::Busy:
        return 3;
    case Kind::Failed:
        break;
    }
    return 1;
}

struct GenerateOptions {
    std::optional<std::string> workbook, kind, ifsc, account;
    bool yes = false;
};

int runGenerate(const GenerateOptions& options)
{
    const auto& [workbook, kind, ifsc, account, yes] = options;
    auto option = layout(kind);

    cli::TerminalOperator person(yes);
    auto settings = app::openSettingsStore();
    std::unique_ptr<store::TrackedConnection> server;
    auto openServer = [&]() -> store::TrackedConnection& {
        server = std::make_unique<store::TrackedConnection>(app::openConfiguredServer());
        return *server;
    };
    masterfile::MasterFileGeneration generation(openServer, *settings, ownOffice(openServer()), person);
    auto readiness = generation.load();
    // As the window closes itself: without saved bank details there is no run, --ifsc or not.
    if (readiness.checkState != 2 || readiness.bankDetailsMissing)
        return 2;
    masterfile::GenerationRequest request{*workbook, option, ifsc.value_or(readiness.ifscCode),
                                          account.value_or(readiness.bankAccount)};
    if (sql::trimmed(request.ifscCode).empty() || sql::trimmed(request.bankAccount).empty())
        return 2;
    return report(generation.run(request));
}

const cli::CommandRegistration registration{
    "generate", "Generate the SSP master file for the state government from its beneficiary workbook.",
    [](CLI::App& command) {
        auto options = std::make_shared<GenerateOptions>();
        cli::addOptional(command, "--workbook", options->workbook, "the beneficiary workbook (.xls or .xlsx)")
            ->required();
        cli::addOptional(command, "--kind", options->kind, "the workbook's layout: MC or Village")->required();
        cli::addOptional(command, "--ifsc", options->ifsc, "IFSC code of the HO's bank (else the bank details')");
        cli::addOptional(command, "--account", options->account, "HO bank account number (else the bank details')");
        cli::addYes(command, options->yes);
        return [options] { return runGenerate(*options); };
    }};

}  // namespace
