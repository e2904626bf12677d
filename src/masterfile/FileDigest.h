#pragma once

#include <filesystem>
#include <string>

namespace pensora::masterfile {

// The SHA-256 of a file's bytes as 64 lower-case hexadecimal digits: what a head office quotes to
// show which workbook it read and which part files it sent.
std::string sha256OfFile(const std::filesystem::path& file);

}  // namespace pensora::masterfile
