#pragma once

#include "app/Operator.h"
#include "sql/Connection.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace pensora::app {

// The office-code list NregFundaraCodes.csv of the program folder: seven heading lines, then one
// office a line, fields separated by commas (no quoting, no trimming), the first five used.
namespace OfficeCodeList {

inline constexpr const char* FileName = "NregFundaraCodes.csv";
inline constexpr int HeadingLines = 7;

// A line of the list that cannot be loaded, or a list that cannot be read.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The lines of a list file as UTF-8 text: UTF-8 (a byte-order mark skipped), or Windows-1252 when
// the file is not valid UTF-8. Lines end at CR LF, LF or CR.
std::vector<std::string> readLines(const std::filesystem::path& file);

// Inserts every office of the list into post.dbo.kivo_data with Arrow 0, one statement a line;
// the table is not emptied first. Heading lines and empty lines are skipped and counted. A line
// of fewer than five fields, one holding a NUL character in them, or one the server refuses (a
// field too long for its column) stops the load with an Error naming its line; the rows before
// it stay unless the caller's transaction undoes them. Returns the number of offices stored.
size_t load(sql::Connection& server, const std::filesystem::path& file, Operator* progress = nullptr);

}  // namespace OfficeCodeList

}  // namespace pensora::app
