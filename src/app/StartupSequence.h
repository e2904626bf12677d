#pragma once

#include "app/Operator.h"
#include "app/Session.h"
#include "store/RunLock.h"

#include <functional>
#include <optional>
#include <string>

namespace pensora::app {

// The title of the program's own boxes, and of the critical box of every failure.
inline constexpr const char* ApplicationTitle = "Pensora";
inline constexpr const char* FailureTitle = "KX - Utility";

// The start-up of the main window: settings store, server, working tables, the office-code
// list at a head office's first run, the register check and the shared values.
class StartupSequence {
public:
    enum class Outcome {
        ShowMainWindow,  // start-up completed, or failed and the server details were shown
        HandOver,        // the main window is not shown: the server-details window takes its place
        EndProgram,      // a message told why the program cannot go on
    };
    struct Result {
        Outcome outcome = Outcome::ShowMainWindow;
        // The head-office items of the menu are disabled (the office is not a head office).
        bool subOfficeMenu = false;
        // A failure was reported (critical box); after a connection failure the server details
        // were shown.
        bool failed = false;
        // Another run held the working tables: start-up left them as they were and said so.
        bool tablesBusy = false;
    };

    // Asks the operator for the sa password of the named server, which no keyring keeps; nothing
    // when the operator declined (the program then ends).
    using PasswordPrompt = std::function<std::optional<std::string>(const std::string& serverName)>;

    // showServerDetails opens the server-details window modally and returns when it closes.
    // Without askPassword a missing password hands over to the server details.
    StartupSequence(Session& session, Operator& person, std::function<void()> showServerDetails,
                    PasswordPrompt askPassword = {})
        : session_(session), person_(person), showServerDetails_(std::move(showServerDetails)),
          askPassword_(std::move(askPassword))
    {
    }

    Result run();

private:
    Session& session_;
    Operator& person_;
    std::function<void()> showServerDetails_;
    PasswordPrompt askPassword_;
    bool tablesBusy_ = false;

    Result runSteps();
    std::optional<store::RunLock> lockWorkingTables(sql::Connection& server);
    bool loadOfficeCodeListWhenEmpty();
};

// The message of a head office without its office-code list, naming the program folder.
std::string missingOfficeCodeListMessage();

// The description of a failure as the operator reads it: the server's message, else the text of
// the exception.
std::string failureDescription(const std::exception& failure);

// Whether the connection to the server could not be opened: the one failure after which the
// server details are worth giving again (not a refused statement, a full disk or a bad file).
bool isConnectionFailure(const std::exception& failure);
// "Enter correct Servername and Password" after a connection failure; nothing after any other.
std::string serverDetailsAdvice(const std::exception& failure);

}  // namespace pensora::app
