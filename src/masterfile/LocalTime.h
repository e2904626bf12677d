#pragma once

#include <string>

namespace pensora::masterfile {

// The present moment on the workstation's clock, formatted by strftime ("%d%m%Y" and the like):
// file names and report titles carry the clerk's own date.
std::string localTime(const char* format);

}  // namespace pensora::masterfile
