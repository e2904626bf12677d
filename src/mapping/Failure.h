#pragma once

#include "app/Operator.h"
#include "sql/Connection.h"

#include <exception>
#include <string>

namespace pensora::mapping {

// Tells the operator that an operation stopped: the failure's description followed by the
// statement in progress when the connection keeps it (critical icon, "KX - Utility"), then on a
// line of its own what became of the work (`afterwards`, when given).
void reportFailure(app::Operator& person, const std::exception& failure, sql::Connection& server,
                   const std::string& afterwards = {});

}  // namespace pensora::mapping
