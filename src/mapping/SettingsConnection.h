#pragma once

#include "app/Session.h"
#include "store/TrackedConnection.h"

namespace pensora::mapping {

// What each mapping window does when it opens: read the settings record and connect to the
// server it names, as the shared connection. Throws std::runtime_error with an operator-readable
// message when no server is configured or its password is not known in this session.
store::TrackedConnection& connectFromSettings(app::Session& session);

}  // namespace pensora::mapping
