#pragma once

#include <string>

namespace pensora::sql {

// A table name as a statement wrote it, completed with the defaults of a connection whose
// database is master: T is master.dbo.T, S.T is master.S.T, D..T is D.dbo.T.
struct ObjectName {
    std::string database;
    std::string schema;
    std::string name;
    // The name as written, without brackets: the form SQL Server's messages quote.
    std::string written;

    std::string sqliteName() const;
};

}  // namespace pensora::sql
