#pragma once

#include <string>

namespace pensora::sql {

class ServerCatalogue;

// Puts SQLite's complaints into the words SQL Server uses for the same fault, so that callers and
// operators see one set of messages whichever server answers.
class ServerMessages {
public:
    // The catalogue names the key of a duplicate-key failure; without one the message is general.
    static std::string fromSqlite(const std::string& message, ServerCatalogue* catalogue);
};

}  // namespace pensora::sql
