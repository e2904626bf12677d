#pragma once

#include "tds/TokenWriter.h"

#include <string>
#include <string_view>

namespace pensora::tds {

// SQL Server's error numbers, severities and states for the messages the embedded server words
// as SQL Server does, so that a client that looks at the number (a driver mapping it to
// SQLSTATE, a tool showing "Msg 208, Level 16, State 1") sees what SQL Server would send.
namespace ServerErrors {

// The ERROR token for a refused statement's message; 50000 (severity 16) for a message SQL Server
// has no number for.
ServerMessage forMessage(std::string_view text);

// Login failed (18456, severity 14).
ServerMessage loginFailed(std::string_view user);

}  // namespace ServerErrors

}  // namespace pensora::tds
