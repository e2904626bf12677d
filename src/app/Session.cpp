#include "app/Session.h"

#include "app/ServerConnection.h"
#include "sql/Value.h"

#include <stdexcept>
#include <strings.h>

namespace pensora::app {

store::TrackedConnection& Session::connect(const std::string& serverName, const std::string& password)
{
    server_.reset();
    server_ = std::make_unique<store::TrackedConnection>(openServer(serverName, password));
    return *server_;
}

store::TrackedConnection& Session::server()
{
    if (!server_)
        throw std::logic_error("No connection to the savings-bank server is open.");
    return *server_;
}

store::SettingsStore& Session::openSettingsStore()
{
    store_.reset();
    store_ = app::openSettingsStore();
    return *store_;
}

store::SettingsStore& Session::settingsStore() { return store_ ? *store_ : openSettingsStore(); }

std::optional<std::string> Session::passwordFor(const std::string& serverName)
{
    if (auto kept = keyring_.password(sql::trimmed(serverName)))
        return kept;
    if (!values.saPassword.empty() && strcasecmp(sql::trimmed(values.serverName).c_str(),
                                                 sql::trimmed(serverName).c_str()) == 0)
        return values.saPassword;
    return std::nullopt;
}

store::TrackedConnection& Session::connectFromSettings()
{
    auto record = openSettingsStore().settings();
    const std::string serverName = record ? sql::trimmed(record->field(store::ServerNameField)) : std::string();
    if (serverName.empty())
        throw std::runtime_error("No savings-bank server is configured yet: enter it under ServerData first.");
    auto password = passwordFor(serverName);
    if (!password)
        throw std::runtime_error("The sa password of " + serverName + " is not known: enter it under ServerData first.");
    return connect(serverName, *password);
}

}  // namespace pensora::app
