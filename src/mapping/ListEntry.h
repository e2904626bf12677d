#pragma once

#include <string>
#include <string_view>

namespace pensora::mapping {

// The fixed-width texts of the matching windows. A list entry is one row of kivo_data as the
// combo box shows it: office name in 35 characters, pincode in 6, Fundara Post code in 15; the
// windows cut the chosen entry at these positions to find the row again. The register text shows
// the matching row of POs: office name in 30 characters, office code in 15. Widths count
// characters, not bytes, so that an office name in Devanagari is cut where a Latin one is.
namespace ListEntry {

inline constexpr size_t NameWidth = 35;
inline constexpr size_t PincodeWidth = 6;
inline constexpr size_t CodeWidth = 15;
inline constexpr size_t RegisterNameWidth = 30;
inline constexpr size_t RegisterCodeWidth = 15;

// Each value trimmed and followed by blanks up to its width; a longer value is kept whole.
std::string build(std::string_view officeName, std::string_view pincode, std::string_view fundaraCode);
// The trimmed first 35 characters: the office name of an entry.
std::string officeName(std::string_view entry);
// The trimmed last 15 characters: the Fundara Post code of an entry.
std::string fundaraCode(std::string_view entry);
// The six characters from position 36 (1-based): the pincode column, untrimmed.
std::string pincodeColumn(std::string_view entry);
// The six characters from position 44: characters 3 to 8 of the code column, untrimmed.
std::string hoCodePart(std::string_view entry);
// The first 30 characters, untrimmed.
std::string first30(std::string_view entry);

// The register text: the trimmed office name padded to 30, then the trimmed code padded to 15.
std::string registerText(std::string_view poname, std::string_view pocode);
// The first 30 characters of a register text: the office name with its padding.
std::string registerName(std::string_view text);

// Characters (not bytes) of a UTF-8 text, and the part of it from a 0-based character position.
size_t length(std::string_view text);
std::string mid(std::string_view text, size_t start, size_t count);
std::string padded(std::string_view text, size_t width);

}  // namespace ListEntry

}  // namespace pensora::mapping
