#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pensora::tds {

// The text conversions of the wire: UTF-16LE for names, batches and n-types; Windows-1252 (the
// server collation's code page) for char and varchar data. The program holds UTF-8.
namespace CodePage {

// UTF-16LE bytes to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string fromUtf16(std::string_view bytes);
void appendUtf16(std::string& out, std::string_view utf8);
// The same into a token stream being written: no text is built on the way.
void appendUtf16(std::vector<std::uint8_t>& out, std::string_view utf8);
std::string toUtf16(std::string_view utf8);

// Windows-1252 to UTF-8 (iconv). The five bytes the code page leaves undefined become the C1
// control of the same number, as Windows reads them.
std::string fromCp1252(std::string_view bytes);
// UTF-8 to Windows-1252 as SQL Server converts Unicode into a varchar of that code page: a
// character the code page lacks becomes its best fit where one exists ('ā' to 'a'), else '?'.
std::string toCp1252(std::string_view utf8);
void appendCp1252(std::vector<std::uint8_t>& out, std::string_view utf8);

}  // namespace CodePage

}  // namespace pensora::tds
