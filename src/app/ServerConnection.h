#pragma once

#include "sql/Connection.h"
#include "store/Keyring.h"
#include "store/SettingsStore.h"

#include <memory>
#include <optional>
#include <string>

namespace pensora::app {

// The server name that selects the embedded server (embedded-server.db in the program folder)
// instead of a SQL Server reached through ODBC.
inline constexpr const char* EmbeddedServerName = "EMBEDDED";
inline constexpr const char* EmbeddedServerFile = "embedded-server.db";

// Opens a connection to the savings-bank server: the embedded server for the name EMBEDDED (in
// any case), else the SQL Server of that name through ODBC with the program's connection string.
std::unique_ptr<sql::Connection> openServer(const std::string& serverName, const std::string& password);

// The settings store Pcode.db of the program folder.
std::unique_ptr<store::SettingsStore> openSettingsStore();

// The sa password for the configured server: PENSORA_SA_PASSWORD when set, else the keyring's.
std::optional<std::string> configuredPassword(const std::string& serverName, store::Keyring& keyring);

// Opens the server named in the settings record of the program folder. The password is the one
// given, else PENSORA_SA_PASSWORD, else the desktop keyring's. Throws std::runtime_error with an
// operator-readable message when no server is configured or no password is known.
std::unique_ptr<sql::Connection> openConfiguredServer(std::optional<std::string> password = std::nullopt);

}  // namespace pensora::app
