#pragma once

#include "cli/Command.h"

namespace pensora::cli {

// pensora-cli report mapping [--show]: the mapping status report without its window.
int runMappingReport(Arguments& arguments);

}  // namespace pensora::cli
