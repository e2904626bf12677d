#pragma once

#include <string>

namespace pensora::sql {

// Appends one Unicode code point to UTF-8 text, the encoding of every text the program holds.
// A code point UTF-8 cannot carry (a surrogate half, beyond U+10FFFF) becomes U+FFFD.
void appendUtf8(std::string& out, char32_t code);

}  // namespace pensora::sql
