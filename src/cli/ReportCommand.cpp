// pensora-cli report: the account-type and duplicates reports without a window.
#include "app/ServerConnection.h"
#include "cli/Command.h"
#include "cli/MappingReportCommand.h"
#include "cli/TerminalOperator.h"
#include "reports/AccountTypeReport.h"
#include "reports/DuplicatesReport.h"

#include <iostream>

using namespace pensora;

namespace {

struct ReportOptions {
    std::optional<std::string> office;
    std::string type;
    bool summary = false;
    std::optional<std::string> date;
    std::string by;
    bool show = false;
};

int accountTypeReport(const ReportOptions& options, cli::TerminalOperator& person)
{
    auto type = reports::AccountType::fromCode(options.type);
    if (!type)
        throw cli::UsageError("--type takes NS, H1 or H2");
    std::optional<sql::DateTime> date;
    if (options.date && !(date = sql::DateTime::parse(*options.date)))
        throw cli::UsageError("--date takes a date such as 2026-12-13");

    auto server = app::openConfiguredServer();
    std::string office = options.office.value_or("");
    if (!options.office) {  // the window starts on the own office
        auto choice = reports::AccountTypeReport::offices(*server);
        if (!choice.known) {
            std::cerr << "The own office of this installation is not known on the server; give --office.\n";
            return cli::ExitCode::Refused;
        }
        office = choice.selected;
    }
    reports::AccountTypeReport report(*server, person);
    reports::AccountTypeReport::Request request{office, *type, options.summary};
    if (date)
        request.asOn = *date;
    return report.run(request) ? 0 : 1;
}

reports::DuplicateSearch searchOf(const std::string& by)
{
    if (by == "account")
        return reports::DuplicateSearch::AccountNumber;
    if (by == "jobcard")
        return reports::DuplicateSearch::Jobcard;
    if (by == "name")
        return reports::DuplicateSearch::HolderName;
    throw cli::UsageError("--by takes account, jobcard or name");
}

int duplicatesReport(const ReportOptions& options, cli::TerminalOperator& person)
{
    reports::DuplicateSearch search = searchOf(options.by);

    auto server = app::openConfiguredServer();
    reports::DuplicatesReport report(*server, person);
    if (report.run(search))
        return 0;
    if (report.failed())
        return 1;
    std::cout << "No duplicates found; " << reports::DuplicatesReport::reportPath(search).string()
              << " is empty.\n";
    return 0;
}

int runReport(const CLI::App& command, const ReportOptions& options)
{
    cli::TerminalOperator person(false);
    person.setShowReports(options.show);
    if (command.got_subcommand("account-type"))
        return accountTypeReport(options, person);
    if (command.got_subcommand("duplicates"))
        return duplicatesReport(options, person);
    return cli::runMappingReport(person);
}

// One report a subcommand; each takes the report command's --home and --show as well.
CLI::App* addReport(CLI::App& command, const std::string& name, const std::string& summary)
{
    CLI::App* report = command.add_subcommand(name, summary);
    report->fallthrough();
    return report;
}

const cli::CommandRegistration registration{
    "report", "Write a report of the windows and show where it is, or with --show its text.",
    [](CLI::App& command) {
        auto options = std::make_shared<ReportOptions>();
        command.require_subcommand(1);
        command.add_flag("--show", options->show, "print the report's text instead of its path");

        CLI::App* accountType = addReport(command, "account-type", "the account-type-wise report");
        cli::addOptional(*accountType, "--office", options->office, "the office (else the own office)");
        accountType->add_option("--type", options->type, "the account type")
            ->required()
            ->check(CLI::IsMember({"NS", "H1", "H2"}));
        accountType->add_flag("--summary", options->summary, "the count per office instead of the accounts");
        cli::addOptional(*accountType, "--date", options->date, "the date the report is as on (YYYY-MM-DD)");

        CLI::App* duplicates = addReport(command, "duplicates", "the duplicate accounts, jobcards or holder names");
        duplicates->add_option("--by", options->by, "what is duplicated")
            ->required()
            ->check(CLI::IsMember({"account", "jobcard", "name"}));

        addReport(command, "mapping", "the Fundara-KIVO mapping status report");
        return [&command, options] { return runReport(command, *options); };
    }};

}  // namespace
