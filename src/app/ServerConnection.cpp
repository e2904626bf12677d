#include "app/ServerConnection.h"

#include "app/ProgramFolder.h"
#include "sql/EmbeddedServerFile.h"
#include "sql/OdbcConnection.h"
#include "sql/SqlError.h"
#include "sql/Value.h"
#include "store/ConnectionString.h"

#include <cstdlib>
#include <stdexcept>
#include <strings.h>

namespace pensora::app {

std::unique_ptr<sql::Connection> openServer(const std::string& serverName, const std::string& password)
{
    std::string name = sql::trimmed(serverName);
    // The embedded server's file damaged, or in a folder that cannot be written, says so in its own
    // words: other server details would not mend it (a missing file is a connection failure).
    if (strcasecmp(name.c_str(), EmbeddedServerName) == 0)
        return sql::openEmbeddedServerFile(ProgramFolder::file(EmbeddedServerFile));
    try {
        return std::make_unique<sql::OdbcConnection>(store::connectionString(name, password));
    } catch (const sql::SqlError& refused) {
        throw sql::ConnectionFailed(refused.message());
    }
}

std::unique_ptr<store::SettingsStore> openSettingsStore()
{
    return std::make_unique<store::SettingsStore>(ProgramFolder::file(store::SettingsStore::FileName));
}

std::optional<std::string> configuredPassword(const std::string& serverName, store::Keyring& keyring)
{
    if (const char* fromEnvironment = std::getenv("PENSORA_SA_PASSWORD"); fromEnvironment != nullptr)
        return std::string(fromEnvironment);
    return keyring.password(serverName);
}

std::unique_ptr<sql::Connection> openConfiguredServer(std::optional<std::string> password)
{
    auto settings = openSettingsStore()->settings();
    std::string serverName = settings ? sql::trimmed(settings->field(store::ServerNameField)) : std::string();
    if (serverName.empty())
        throw std::runtime_error("No savings-bank server is configured yet: save the server details first "
                                 "(pensora-cli server-details --server NAME --save).");
    if (!password) {
        auto keyring = store::Keyring::desktop();
        password = configuredPassword(serverName, *keyring);
    }
    if (!password)
        throw std::runtime_error("The sa password of " + serverName +
                                 " is not known here: set PENSORA_SA_PASSWORD or save the server details again.");
    return openServer(serverName, *password);
}

}  // namespace pensora::app
