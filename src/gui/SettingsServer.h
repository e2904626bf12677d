#pragma once

#include "app/Session.h"
#include "sql/Connection.h"

namespace pensora::gui {

// The report windows open their connection anew from the settings record, as every window that
// talks to the savings-bank server does. The connection becomes the session's shared one.
class SettingsServer {
public:
    // Throws std::runtime_error with an operator-readable message when no server is configured or
    // its password is not known; sql::SqlError when the server refuses the connection.
    static sql::Connection& connect(app::Session& session);
};

}  // namespace pensora::gui
