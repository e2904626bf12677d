#pragma once

#include "sql/EmbeddedServer.h"

#include <filesystem>
#include <memory>

namespace pensora::sql {

// Opens the embedded server kept in `file` for the program's work. A missing or empty file is
// refused with ConnectionFailed saying how to make one: a new empty server would only fail later,
// at its first table, with a message that hides the cause. A damaged file is a SqlError naming it.
std::unique_ptr<EmbeddedServer> openEmbeddedServerFile(const std::filesystem::path& file);

}  // namespace pensora::sql
