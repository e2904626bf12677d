#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pensora::cli {

// Thrown for a command line that cannot be run; the message goes to standard error, exit code 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown for a run refused by a check or by its input (a question without a terminal, an office
// this installation does not hold): the message goes to standard error, exit code 2.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How every command ends.
namespace ExitCode {
constexpr int Done = 0;
constexpr int Failed = 1;
constexpr int Refused = 2;  // by a check or the input; also a command line that cannot be run
constexpr int Busy = 3;     // the run lock was held, or the embedded server's write lock not free in time
}  // namespace ExitCode

// A command's options are declared on its own CLI11 subcommand, which then gives it --help, the
// required options and the checks of values. setup declares them and returns what runs once the
// line has been parsed; the values it reads live in a struct the returned function holds:
//
//   struct Options { std::optional<std::string> code; bool yes = false; };
//   static const pensora::cli::CommandRegistration registration{
//       "match-ho", "confirm the head office's list row", [](CLI::App& command) {
//           auto options = std::make_shared<Options>();
//           pensora::cli::addOptional(command, "--code", options->code, "its Fundara Post code");
//           pensora::cli::addYes(command, options->yes);
//           return [options] { return run(*options); };
//       }};
using CommandSetup = std::function<std::function<int()>(CLI::App& command)>;

// The words of one command line after the command name, read as --options and positionals: the
// way of commands that read their own words (see CommandRegistration).
class Arguments {
public:
    Arguments(std::vector<std::string> words) : words_(std::move(words)) {}

    // The value of --name VALUE (or --name=VALUE); consumed once read.
    std::optional<std::string> option(const std::string& name);
    // True when the flag --name stands on the line; consumed once read.
    bool flag(const std::string& name);
    // Whatever is left once options and flags have been taken; an unknown --option is an error.
    std::vector<std::string> positionals() const;

private:
    std::vector<std::string> words_;
};

using CommandFunction = std::function<int(Arguments&)>;

struct Command {
    std::string name;
    std::string summary;  // the help's description: what the command does
    CommandSetup setup;
};

// Commands register themselves from their own source file.
class CommandRegistration {
public:
    CommandRegistration(std::string name, std::string summary, CommandSetup setup);
    // A command that reads its own words: it answers --help with its usage line and receives
    // every other word as it stands, so it checks its options itself.
    //   static const pensora::cli::CommandRegistration sql{"sql", "sql [--csv] STATEMENT...", runSql};
    CommandRegistration(std::string name, std::string usage, CommandFunction run);
    static const std::map<std::string, Command>& all();
};

// --name VALUE, left empty (nothing) when the line does not give it.
CLI::Option* addOptional(CLI::App& command, const std::string& name, std::optional<std::string>& value,
                         const std::string& help);
// --yes: the answer to every question the command would ask.
CLI::Option* addYes(CLI::App& command, bool& yes);

}  // namespace pensora::cli
