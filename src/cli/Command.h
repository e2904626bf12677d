#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pensora::cli {

// The words of one command line after the command name, read as --options and positionals.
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

// Thrown for a command line that cannot be run; the message goes to standard error with usage.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using CommandFunction = std::function<int(Arguments&)>;

struct Command {
    std::string name;
    std::string usage;
    CommandFunction run;
};

// Commands register themselves from their own source file:
//   static const pensora::cli::CommandRegistration sql{"sql", "sql [--server NAME] STATEMENT...", runSql};
class CommandRegistration {
public:
    CommandRegistration(std::string name, std::string usage, CommandFunction run);
    static const std::map<std::string, Command>& all();
};

}  // namespace pensora::cli
