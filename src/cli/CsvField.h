#pragma once

#include <string>

namespace pensora::cli {

// A field of comma-separated output: quoted, with its quotes doubled, when it holds a comma, a
// quote or a line break.
std::string csvField(const std::string& text);

}  // namespace pensora::cli
