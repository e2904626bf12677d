#pragma once

#include "sql/Value.h"

#include <string_view>

namespace pensora::sql {

// Date text read into a datetime as SQL Server reads it for a us_english login (DATEFORMAT mdy):
// "12/31/2024", "12/31/24", "12-31-2024", "20241231", "2024-12-31", "2024-12-31T10:30:00",
// "Dec 31 2024", "31 December, 2024", each with an optional time ("10:30", "10:30:15.250",
// "10:30PM"). Two-digit years up to 49 are 20yy, from 50 on 19yy.
class DateText {
public:
    enum class Outcome {
        Read,        // `out` holds the moment
        OutOfRange,  // a form the server reads, naming a month, day or time that does not exist
        Malformed,   // no form the server reads
    };

    static Outcome read(std::string_view text, DateTime& out);
};

}  // namespace pensora::sql
