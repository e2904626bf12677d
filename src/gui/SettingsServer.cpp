#include "gui/SettingsServer.h"

#include "sql/Value.h"
#include "store/SettingsStore.h"

#include <stdexcept>

namespace pensora::gui {

sql::Connection& SettingsServer::connect(app::Session& session)
{
    auto settings = session.settingsStore().settings();
    std::string serverName = settings ? sql::trimmed(settings->field(store::ServerNameField)) : std::string();
    if (serverName.empty())
        throw std::runtime_error("First Update the Server details and use this option...");
    auto password = session.passwordFor(serverName);
    if (!password)
        throw std::runtime_error("The sa password of the server " + serverName +
                                 " is not known; enter it in the server details.");
    return session.connect(serverName, *password);
}

}  // namespace pensora::gui
