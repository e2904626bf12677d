#pragma once

#include "store/Keyring.h"

namespace pensora::store {

// The Secret Service of the desktop session (GNOME Keyring, KWallet), reached through libsecret.
// Passwords are stored under the attributes application "pensora", user "sa" and the server name.
class SecretServiceKeyring : public Keyring {
public:
    std::optional<std::string> password(const std::string& serverName) override;
    bool keep(const std::string& serverName, const std::string& password) override;
};

}  // namespace pensora::store
