#pragma once

#include "store/Keyring.h"

#include <map>

namespace pensora::test {

// A keyring held in the test's memory, standing in for the desktop keyring that a test run has
// no session for; answering = false makes it behave as a keyring that does not answer.
class MemoryKeyring : public store::Keyring {
public:
    std::optional<std::string> password(const std::string& serverName) override
    {
        if (!answering)
            return std::nullopt;
        auto found = passwords.find(serverName);
        return found == passwords.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    bool keep(const std::string& serverName, const std::string& password) override
    {
        if (!answering)
            return false;
        passwords[serverName] = password;
        return true;
    }

    std::map<std::string, std::string> passwords;
    bool answering = true;
};

}  // namespace pensora::test
