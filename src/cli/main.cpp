#include "app/ProgramFolder.h"
#include "cli/Command.h"
#include "sql/SqlError.h"

#include <exception>
#include <iostream>

using namespace pensora;

namespace {

void printUsage(std::ostream& out)
{
    out << "usage: pensora-cli COMMAND [--home DIR] ...\n\ncommands:\n";
    for (const auto& [name, command] : cli::CommandRegistration::all())
        out << "  " << command.usage << "\n";
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty() || words[0] == "--help" || words[0] == "help") {
        printUsage(words.empty() ? std::cerr : std::cout);
        return words.empty() ? 2 : 0;
    }
    const auto& commands = cli::CommandRegistration::all();
    auto found = commands.find(words[0]);
    if (found == commands.end()) {
        std::cerr << "pensora-cli: unknown command '" << words[0] << "'\n";
        printUsage(std::cerr);
        return 2;
    }
    cli::Arguments arguments(std::vector<std::string>(words.begin() + 1, words.end()));
    try {
        if (auto home = arguments.option("home"))
            app::ProgramFolder::set(*home);
        return found->second.run(arguments);
    } catch (const cli::UsageError& error) {
        std::cerr << "pensora-cli " << words[0] << ": " << error.what() << "\nusage: pensora-cli "
                  << found->second.usage << "\n";
        return 2;
    } catch (const sql::SqlError& error) {
        std::cerr << error.message() << "\n";
        if (!error.statement().empty())
            std::cerr << "Statement: " << error.statement() << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
