#pragma once

#include "app/Operator.h"
#include "sql/Connection.h"

#include <exception>

namespace pensora::mapping {

// Tells the operator that an operation stopped: the failure's description followed by the
// statement in progress when the connection keeps it (critical icon, "KX - Utility"). Work done
// before the failure stays done, as every statement takes effect by itself.
void reportFailure(app::Operator& person, const std::exception& failure, sql::Connection& server);

}  // namespace pensora::mapping
