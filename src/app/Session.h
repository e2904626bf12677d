#pragma once

#include "store/Keyring.h"
#include "store/SettingsStore.h"
#include "store/TrackedConnection.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace pensora::app {

// The values every window reads, set by the start-up sequence and by the server-details window.
struct SharedValues {
    std::string serverName;
    std::string saPassword;
    std::string startupServerName;  // as the settings record held it at start-up
    std::string startupPassword;
    std::string officeCategory;  // "H" at a head office
    std::string officeName;
    std::string officePincode;
    std::string hoName;
    std::filesystem::path currentReportFile;
};

// What the program holds for the life of the process: the shared values, the one shared
// connection to the savings-bank server and the one open handle on the settings store. Opening
// either again replaces the shared one.
class Session {
public:
    explicit Session(store::Keyring& keyring) : keyring_(keyring) {}

    SharedValues values;

    bool isHeadOffice() const { return values.officeCategory == "H"; }

    store::Keyring& keyring() { return keyring_; }

    // Opens the savings-bank server and makes it the shared connection.
    store::TrackedConnection& connect(const std::string& serverName, const std::string& password);
    // The shared connection; throws std::logic_error when none is open.
    store::TrackedConnection& server();
    bool connected() const { return server_ != nullptr; }
    // The statement last sent over the shared connection, "" when none.
    std::string lastStatement() const { return server_ ? server_->lastStatement() : std::string(); }

    // Opens the settings store of the program folder and makes it the shared handle.
    store::SettingsStore& openSettingsStore();
    // The shared handle, opened when it is not open.
    store::SettingsStore& settingsStore();
    void closeSettingsStore() { store_.reset(); }

    // The password to use for a server: the keyring's, else the one the operator entered in this
    // session for the same server.
    std::optional<std::string> passwordFor(const std::string& serverName);

    // What a window that talks to the server does when it opens: connect anew to the server the
    // settings record names, as the shared connection. Throws std::runtime_error with an
    // operator-readable message when no server is configured or its password is not known;
    // sql::SqlError when the server refuses the connection.
    store::TrackedConnection& connectFromSettings();

private:
    store::Keyring& keyring_;
    std::unique_ptr<store::TrackedConnection> server_;
    std::unique_ptr<store::SettingsStore> store_;
};

}  // namespace pensora::app
