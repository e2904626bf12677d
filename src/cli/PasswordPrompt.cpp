#include "cli/PasswordPrompt.h"

#include "cli/Command.h"

#include <cstdlib>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace pensora::cli {

std::string saPassword(const std::string& serverName)
{
    if (const char* password = std::getenv("PENSORA_SA_PASSWORD"); password != nullptr)
        return password;
    if (!isatty(STDIN_FILENO))
        throw UsageError("the sa password of " + serverName +
                         " is needed: set PENSORA_SA_PASSWORD or run on a terminal");
    std::cerr << "SA password for " << serverName << ": " << std::flush;
    termios saved{};
    tcgetattr(STDIN_FILENO, &saved);
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    std::string password;
    std::getline(std::cin, password);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::cerr << "\n";
    return password;
}

}  // namespace pensora::cli
