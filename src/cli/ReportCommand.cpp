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
    std::optional<std::string> type;
    bool summary = false;
    std::optional<std::string> date;
    std::optional<std::string> by;
};

int accountTypeReport(const ReportOptions& options, cli::TerminalOperator& person)
{
    if (options.by)
        throw cli::UsageError("--by belongs to the duplicates report");
    if (!options.type)
        throw cli::UsageError("--type is required");
    auto type = reports::AccountType::fromCode(*options.type);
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
            return 1;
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
    if (options.office || options.type || options.summary || options.date)
        throw cli::UsageError("the duplicates report takes only --by and --show");
    if (!options.by)
        throw cli::UsageError("--by is required");
    reports::DuplicateSearch search = searchOf(*options.by);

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

int runReport(cli::Arguments& arguments)
{
    cli::TerminalOperator person(false);
    person.setShowReports(arguments.flag("show"));
    ReportOptions options;
    options.office = arguments.option("office");
    options.type = arguments.option("type");
    options.summary = arguments.flag("summary");
    options.date = arguments.option("date");
    options.by = arguments.option("by");
    auto words = arguments.positionals();
    if (words.size() != 1)
        throw cli::UsageError("name one report: account-type or duplicates");
    if (words.front() == "account-type")
        return accountTypeReport(options, person);
    if (words.front() == "duplicates")
        return duplicatesReport(options, person);
    if (words.front() == "mapping")
        return cli::runMappingReport(person);
    throw cli::UsageError("unknown report " + words.front());
}

const cli::CommandRegistration registration{
    "report",
    "report account-type [--office NAME] --type NS|H1|H2 [--summary] [--date YYYY-MM-DD] [--show]\n"
    "  report duplicates --by account|jobcard|name [--show]\n"
    "  report mapping [--show]",
    runReport};

}  // namespace
