#pragma once

#include <memory>
#include <optional>
#include <string>

namespace pensora::store {

// Where the sa password of a server is kept between runs: never the settings store, always a
// keyring of the desktop session. A keyring that does not answer keeps nothing; the program then
// asks for the password in the server-details window.
class Keyring {
public:
    virtual ~Keyring() = default;

    // The password kept for the server, or nothing when none is kept or no keyring answers.
    virtual std::optional<std::string> password(const std::string& serverName) = 0;
    // Keeps the password for the server; false when no keyring answered.
    virtual bool keep(const std::string& serverName, const std::string& password) = 0;

    // The desktop keyring (Secret Service, through libsecret).
    static std::unique_ptr<Keyring> desktop();
};

}  // namespace pensora::store
