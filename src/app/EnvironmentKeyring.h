#pragma once

#include "store/Keyring.h"

#include <memory>

namespace pensora::app {

// The keyring of the command line: the password of PENSORA_SA_PASSWORD when it is set, for any
// server, else the desktop keyring's. Passwords are kept in the desktop keyring.
class EnvironmentKeyring : public store::Keyring {
public:
    EnvironmentKeyring() : desktop_(store::Keyring::desktop()) {}

    std::optional<std::string> password(const std::string& serverName) override;
    bool keep(const std::string& serverName, const std::string& password) override
    {
        return desktop_->keep(serverName, password);
    }

private:
    std::unique_ptr<store::Keyring> desktop_;
};

}  // namespace pensora::app
