#pragma once

#include <string>
#include <string_view>

namespace pensora::sql {

// The statements that take, release and inspect an application lock owned by the session
// (sp_getapplock, sp_releaseapplock), as SQL Server 2008 and later take them and as the embedded
// server honours them. A session-owned lock lasts until it is released or its connection ends,
// whatever transactions come and go in between.
namespace AppLockStatements {

// sp_getapplock's answers: granted at once (0) or after a wait (1); not granted in time (-1).
inline constexpr int Granted = 0;
inline constexpr int GrantedAfterWait = 1;
inline constexpr int TimedOut = -1;

// One batch returning one row with sp_getapplock's status: an exclusive lock on the resource,
// not waiting when another session holds it.
std::string acquire(std::string_view resource);
// Releases the session's lock on the resource; fails when the session does not hold it.
std::string release(std::string_view resource);
// Tells the server what this session is doing (SET CONTEXT_INFO), so that a session refused the
// lock can name the run that holds it. The text is cut to the 128 bytes the server keeps.
std::string describeSession(std::string_view description);
// A query of the sessions holding the resource's lock: their workstation (host_name) and what
// they said they are doing (their context information as text, NUL bytes from the first one on
// to be ignored).
std::string holders(std::string_view resource);

}  // namespace AppLockStatements

}  // namespace pensora::sql
