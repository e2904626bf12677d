#include "cli/Command.h"

namespace pensora::cli {

namespace {

std::map<std::string, Command>& registry()
{
    static std::map<std::string, Command> commands;
    return commands;
}

}  // namespace

std::optional<std::string> Arguments::option(const std::string& name)
{
    const std::string flagText = "--" + name;
    for (size_t i = 0; i < words_.size(); ++i) {
        if (words_[i] == flagText) {
            if (i + 1 >= words_.size())
                throw UsageError(flagText + " needs a value");
            std::string value = words_[i + 1];
            words_.erase(words_.begin() + static_cast<long>(i), words_.begin() + static_cast<long>(i) + 2);
            return value;
        }
        if (words_[i].rfind(flagText + "=", 0) == 0) {
            std::string value = words_[i].substr(flagText.size() + 1);
            words_.erase(words_.begin() + static_cast<long>(i));
            return value;
        }
    }
    return std::nullopt;
}

bool Arguments::flag(const std::string& name)
{
    for (size_t i = 0; i < words_.size(); ++i) {
        if (words_[i] == "--" + name) {
            words_.erase(words_.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

std::vector<std::string> Arguments::positionals() const
{
    for (const auto& word : words_)
        if (word.size() > 2 && word.rfind("--", 0) == 0)
            throw UsageError("unknown option " + word);
    return words_;
}

CommandRegistration::CommandRegistration(std::string name, std::string summary, CommandSetup setup)
{
    registry()[name] = Command{name, std::move(summary), std::move(setup)};
}

CommandRegistration::CommandRegistration(std::string name, std::string usage, CommandFunction run)
{
    CommandSetup takesItsWords = [usage, run](CLI::App& command) -> std::function<int()> {
        command.allow_extras();
        command.footer("usage: pensora-cli " + usage);
        return [&command, run] {
            Arguments arguments(command.remaining());
            return run(arguments);
        };
    };
    registry()[name] = Command{name, usage, std::move(takesItsWords)};
}

CLI::Option* addOptional(CLI::App& command, const std::string& name, std::optional<std::string>& value,
                         const std::string& help)
{
    return command.add_option_function<std::string>(
        name, [&value](const std::string& given) { value = given; }, help);
}

CLI::Option* addYes(CLI::App& command, bool& yes)
{
    return command.add_flag("--yes", yes, "answer Yes to every question (without it they are asked on the terminal, "
                                          "or refused when there is none)");
}

const std::map<std::string, Command>& CommandRegistration::all() { return registry(); }

}  // namespace pensora::cli
