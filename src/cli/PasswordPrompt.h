#pragma once

#include <string>

namespace pensora::cli {

// The sa password for a server: PENSORA_SA_PASSWORD when set, else asked on the terminal without
// showing what is typed. Throws UsageError when neither is possible.
std::string saPassword(const std::string& serverName);

}  // namespace pensora::cli
