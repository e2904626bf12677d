#include "tds/ServerErrors.h"

namespace pensora::tds::ServerErrors {

namespace {

struct Known {
    std::string_view start;
    std::int32_t number;
    std::uint8_t severity;
    std::uint8_t state;
};

// The message texts are the embedded server's (ServerMessages and its own refusals), which
// follow SQL Server's wording; the numbers are SQL Server 2008 R2's.
constexpr Known known[] = {
    {"Invalid object name", 208, 16, 1},
    {"Invalid column name", 207, 16, 1},
    {"Ambiguous column name", 209, 16, 1},
    {"Incorrect syntax near", 102, 15, 1},
    {"String or binary data would be truncated", 8152, 16, 14},
    {"Conversion failed", 245, 16, 1},
    {"Error converting data type", 8114, 16, 5},
    {"Arithmetic overflow", 8115, 16, 2},
    {"Violation of PRIMARY KEY constraint", 2627, 14, 1},
    {"Cannot insert duplicate key row", 2601, 14, 1},
    {"Cannot insert duplicate key", 2627, 14, 1},
    {"Cannot insert the value NULL", 515, 16, 2},
    {"Column name or number of supplied values does not match", 213, 16, 1},
    {"Only one expression can be specified in the select list", 116, 16, 1},
    {"Some part of your SQL statement is nested too deeply", 191, 15, 1},
    {"The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION", 3902, 16, 1},
    {"The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION", 3903, 16, 1},
    {"Must declare the scalar variable", 137, 15, 2},
    {"Could not find stored procedure", 2812, 16, 62},
    {"Database '", 1801, 16, 3},
    {"There is already an object named", 2714, 16, 6},
    {"Cannot drop the table", 3701, 11, 5},
    {"Divide by zero error", 8134, 16, 1},
};

}  // namespace

ServerMessage forMessage(std::string_view text)
{
    ServerMessage message;
    message.text = std::string(text);
    message.number = 50000;
    message.severity = 16;
    message.state = 1;
    for (const auto& entry : known) {
        if (text.substr(0, entry.start.size()) == entry.start) {
            message.number = entry.number;
            message.severity = entry.severity;
            message.state = entry.state;
            break;
        }
    }
    // 'x' is not a recognized built-in function name.
    if (text.find("is not a recognized built-in function name") != std::string_view::npos)
        message.number = 195, message.severity = 15, message.state = 10;
    return message;
}

ServerMessage loginFailed(std::string_view user)
{
    ServerMessage message;
    message.number = 18456;
    message.severity = 14;
    message.state = 1;
    message.text = "Login failed for user '" + std::string(user) + "'.";
    return message;
}

}  // namespace pensora::tds::ServerErrors
