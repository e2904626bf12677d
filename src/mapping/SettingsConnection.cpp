#include "mapping/SettingsConnection.h"

#include "sql/Value.h"

#include <stdexcept>

namespace pensora::mapping {

store::TrackedConnection& connectFromSettings(app::Session& session)
{
    auto record = session.openSettingsStore().settings();
    const std::string serverName = record ? sql::trimmed(record->field(store::ServerNameField)) : std::string();
    if (serverName.empty())
        throw std::runtime_error("No savings-bank server is configured yet: enter it under ServerData first. ");
    auto password = session.passwordFor(serverName);
    if (!password)
        throw std::runtime_error("The sa password of " + serverName +
                                 " is not known: enter it under ServerData first. ");
    return session.connect(serverName, *password);
}

}  // namespace pensora::mapping
