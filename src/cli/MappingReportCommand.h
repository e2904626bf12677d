#pragma once

#include "cli/TerminalOperator.h"

namespace pensora::cli {

// pensora-cli report mapping [--show]: the mapping status report without its window. The report
// command reads the options and hands over its operator.
int runMappingReport(TerminalOperator& person);

}  // namespace pensora::cli
