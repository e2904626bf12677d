#include "store/SecretServiceKeyring.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace pensora::store {

namespace {

const SecretSchema* schema()
{
    static const SecretSchema pensoraSchema = {
        "org.pensora.ServerPassword",
        SECRET_SCHEMA_NONE,
        {
            {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &pensoraSchema;
}

// Without a session bus no Secret Service can answer; asking anyway would make libsecret try to
// start a bus of its own, which on a server or in a test run only delays the same answer.
bool sessionBusReachable()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0')
        return false;
    std::string bus = std::string(runtime) + "/bus";
    return access(bus.c_str(), F_OK) == 0;
}

}  // namespace

std::optional<std::string> SecretServiceKeyring::password(const std::string& serverName)
{
    if (!sessionBusReachable())
        return std::nullopt;
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "application", "pensora", "user", "sa",
                                               "server", serverName.c_str(), nullptr);
    if (error != nullptr) {
        g_error_free(error);
        return std::nullopt;
    }
    if (found == nullptr)
        return std::nullopt;
    std::string password(found);
    secret_password_free(found);
    return password;
}

bool SecretServiceKeyring::keep(const std::string& serverName, const std::string& password)
{
    if (!sessionBusReachable())
        return false;
    GError* error = nullptr;
    std::string label = "Pensora: sa password of " + serverName;
    gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                 password.c_str(), nullptr, &error, "application", "pensora",
                                                 "user", "sa", "server", serverName.c_str(), nullptr);
    if (error != nullptr) {
        g_error_free(error);
        return false;
    }
    return stored != FALSE;
}

std::unique_ptr<Keyring> Keyring::desktop() { return std::make_unique<SecretServiceKeyring>(); }

}  // namespace pensora::store
