// pensora-cli load-beneficiaries: the state's beneficiary workbook into post.dbo.State_temp of the
// configured server, with the workbook checks of the generation run.
#include "app/ServerConnection.h"
#include "cli/Command.h"
#include "cli/TerminalOperator.h"
#include "masterfile/BeneficiaryImport.h"
#include "store/RunLock.h"

#include <iostream>

using namespace pensora;

namespace {

masterfile::LayoutOption layoutOption(const std::string& kind)
{
    if (kind == "MC")
        return masterfile::LayoutOption::MC;
    if (kind == "Village")
        return masterfile::LayoutOption::Village;
    throw cli::UsageError("--kind is MC or Village");
}

int runLoadBeneficiaries(cli::Arguments& arguments)
{
    auto kind = arguments.option("kind");
    bool emptyFirst = arguments.flag("empty-first");
    auto files = arguments.positionals();
    if (!kind)
        throw cli::UsageError("--kind MC or --kind Village is needed");
    if (files.size() != 1)
        throw cli::UsageError("give exactly one workbook file");
    auto option = layoutOption(*kind);

    cli::TerminalOperator person(false);
    auto server = app::openConfiguredServer();
    auto lock = store::RunLock::take(*server, "the beneficiary workbook load", person);
    if (!lock)
        return 1;
    if (emptyFirst)
        server->execute("truncate table post.dbo.state_temp");
    masterfile::BeneficiaryImport import(*server, person);
    masterfile::BeneficiaryImportResult result;
    try {
        result = import.run(files[0], option);
    } catch (const workbook::WorkbookError& error) {
        person.alert(masterfile::BeneficiaryImport::sheetFailureMessage(error), "KX - Utility");
        return 1;
    }
    if (result.outcome != masterfile::BeneficiaryImportResult::Outcome::Loaded)
        return 1;
    std::cout << "State_temp received " << result.rowsLoaded << (result.rowsLoaded == 1 ? " row" : " rows")
              << " (workbook kind " << result.kind << ").\n";
    return 0;
}

const cli::CommandRegistration registration{
    "load-beneficiaries",
    "load-beneficiaries FILE --kind MC|Village [--empty-first]   (the beneficiary workbook into State_temp)",
    runLoadBeneficiaries};

}  // namespace
