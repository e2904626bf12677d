// pensora-cli load-beneficiaries: the state's beneficiary workbook into post.dbo.State_temp of the
// configured server, with the workbook checks of the generation run.
#include "app/ServerConnection.h"
#include "cli/Command.h"
#include "cli/TerminalOperator.h"
#include "masterfile/BeneficiaryImport.h"
#include "store/RunLock.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorkbookReader.h"

#include <iostream>

using namespace pensora;

namespace {

using Outcome = masterfile::BeneficiaryImportResult::Outcome;

struct LoadOptions {
    std::string file;
    masterfile::LayoutOption kind = masterfile::LayoutOption::MC;
    bool emptyFirst = false;
};

int runLoadBeneficiaries(const LoadOptions& options)
{
    cli::TerminalOperator person(false);
    auto server = app::openConfiguredServer();
    auto lock = store::RunLock::take(*server, "the beneficiary workbook load", person);
    if (!lock)
        return cli::ExitCode::Busy;
    // Read and checked before State_temp is emptied: a workbook refused leaves the rows there.
    workbook::Sheet sheet;
    masterfile::BeneficiaryImport load(*server, person);
    try {
        sheet = workbook::WorkbookReader().readSheet(options.file, masterfile::BeneficiaryImport::SheetName);
        if (load.check(sheet, options.kind, options.file).outcome != Outcome::Loaded)
            return cli::ExitCode::Refused;
    } catch (const workbook::WorkbookError& error) {
        person.alert(masterfile::BeneficiaryImport::sheetFailureMessage(error), "KX - Utility");
        return cli::ExitCode::Refused;
    } catch (const masterfile::ColumnsMissing& missing) {
        person.alert(missing.message(), "KX - Utility");
        return cli::ExitCode::Refused;
    }
    if (options.emptyFirst)
        server->execute("truncate table post.dbo.state_temp");
    auto result = load.run(sheet, options.kind, options.file);
    if (result.outcome != Outcome::Loaded)
        return cli::ExitCode::Refused;
    std::cout << "State_temp received " << result.rowsLoaded << (result.rowsLoaded == 1 ? " row" : " rows")
              << " (workbook kind " << result.kind << ").\n";
    return 0;
}

const cli::CommandRegistration registration{
    "load-beneficiaries",
    "Load the state's beneficiary workbook into post.dbo.State_temp of the configured server, with the workbook "
    "checks of the generation run.",
    [](CLI::App& command) {
        auto options = std::make_shared<LoadOptions>();
        command.add_option("FILE", options->file, "the workbook (.xls or .xlsx)")->required()->check(CLI::ExistingFile);
        command.add_option("--kind", options->kind, "the workbook's layout")
            ->required()
            ->transform(CLI::CheckedTransformer(
                std::map<std::string, masterfile::LayoutOption>{{"MC", masterfile::LayoutOption::MC},
                                                                {"Village", masterfile::LayoutOption::Village}}));
        command.add_flag("--empty-first", options->emptyFirst, "empty State_temp before loading");
        return [options] { return runLoadBeneficiaries(*options); };
    }};

}  // namespace
