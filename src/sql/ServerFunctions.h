#pragma once

#include <string>
#include <string_view>

struct sqlite3;

namespace pensora::sql {

// The SQL Server behaviour that lives on the SQLite handle of the embedded server: the text
// collation, LIKE with character classes, LEN, CONVERT, SERVERPROPERTY and the conversions of
// values into typed columns.
class ServerFunctions {
public:
    // The collation every text column carries: case-insensitive, trailing blanks ignored.
    static constexpr const char* collation = "sqlserver_ci";
    // The version the server reports as SERVERPROPERTY('productversion').
    static constexpr const char* productVersion = "15.0.2000.5";

    static void registerOn(sqlite3* handle);

    // Appends the text's bytes as the collation compares them (ASCII letters folded, trailing
    // blanks left out): two texts are equal under the collation exactly when these are.
    static void appendCollationKey(std::string_view text, std::string& out);
};

}  // namespace pensora::sql
