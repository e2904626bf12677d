#include "app/ProgramFolder.h"
#include "cli/Command.h"
#include "cli/TerminalOperator.h"
#include "sql/SqlError.h"

#include <algorithm>
#include <csignal>
#include <exception>
#include <iostream>

using namespace pensora;

namespace {

// Exit code of a command line that cannot be run, as Unix tools have it.
constexpr int UsageExit = cli::ExitCode::Refused;

// A run that was refused as busy ends so, however the operation ended it: the person or script
// can tell "try again later" from a failure.
int endedAs(int code)
{
    if (code != cli::ExitCode::Done && (cli::TerminalOperator::busyTold() || sql::ServerBusy::metInThisProcess()))
        return cli::ExitCode::Busy;
    if (code == cli::ExitCode::Failed && cli::TerminalOperator::questionUnanswered())
        return cli::ExitCode::Refused;
    return code;
}

int usageError(const std::string& command, const std::string& message)
{
    std::cerr << "pensora-cli" << (command.empty() ? "" : " " + command) << ": " << message << "\n"
              << "Run pensora-cli " << (command.empty() ? "" : command + " ") << "--help for the options.\n";
    return UsageExit;
}

}  // namespace

int main(int argc, char** argv)
{
    // A reader that closes the pipe (`| head -1`) ends what is printed, never the run: the
    // parts and reports after that line are still written, and the lock released.
    std::signal(SIGPIPE, SIG_IGN);
    CLI::App app{"Pensora without its windows: the same operations for scripts, the demo and the benchmarks.",
                 "pensora-cli"};
    app.set_version_flag("--version", std::string("pensora-cli ") + PENSORA_VERSION);
    app.require_subcommand(1);
    app.footer("Exit status: 0 done, 1 failed, 2 refused by a check or the input, 3 busy (another run holds the "
               "working tables, or the embedded server's write lock was not free in time).");
    std::string home;
    std::map<const CLI::App*, std::function<int()>> runs;
    for (const auto& [name, command] : cli::CommandRegistration::all()) {
        CLI::App* subcommand = app.add_subcommand(name, command.summary);
        subcommand->add_option("--home", home, "the program folder (else PENSORA_HOME, else the program's own)");
        runs[subcommand] = command.setup(*subcommand);
    }

    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        std::cerr << app.help();
        return UsageExit;
    }
    if (words.front() == "help")
        words.front() = "--help";
    if (words.front().rfind("-", 0) != 0 && cli::CommandRegistration::all().count(words.front()) == 0)
        return usageError("", "unknown command '" + words.front() + "'");
    std::string commandName;
    try {
        std::reverse(words.begin(), words.end());
        app.parse(words);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
            return app.exit(error);  // --help, --version
        auto chosen = app.get_subcommands();
        return usageError(chosen.empty() ? std::string() : chosen.front()->get_name(), error.what());
    }

    const CLI::App* chosen = app.get_subcommands().front();
    commandName = chosen->get_name();
    try {
        if (!home.empty())
            app::ProgramFolder::set(home);
        return endedAs(runs.at(chosen)());
    } catch (const cli::UsageError& error) {
        return usageError(commandName, error.what());
    } catch (const cli::Refused& error) {
        std::cerr << "pensora-cli " << commandName << ": " << error.what() << "\n";
        return endedAs(cli::ExitCode::Refused);
    } catch (const sql::ServerBusy& error) {
        std::cerr << error.message() << "\n";
        return cli::ExitCode::Busy;
    } catch (const sql::SqlError& error) {
        std::cerr << error.message() << "\n";
        if (!error.statement().empty())
            std::cerr << "Statement: " << error.statement() << "\n";
        return endedAs(cli::ExitCode::Failed);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return endedAs(cli::ExitCode::Failed);
    }
}
