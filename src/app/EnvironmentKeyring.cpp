#include "app/EnvironmentKeyring.h"

#include "app/ServerConnection.h"

namespace pensora::app {

std::optional<std::string> EnvironmentKeyring::password(const std::string& serverName)
{
    return configuredPassword(serverName, *desktop_);
}

}  // namespace pensora::app
