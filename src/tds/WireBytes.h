#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pensora::tds {

// Appending the numbers of the token stream: little-endian unless the field says otherwise.
template <typename Integer>
inline void appendLittleEndian(std::vector<std::uint8_t>& out, Integer value, std::size_t size = sizeof(Integer))
{
    auto bits = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

template <typename Integer>
inline void appendBigEndian(std::vector<std::uint8_t>& out, Integer value, std::size_t size = sizeof(Integer))
{
    auto bits = static_cast<std::uint64_t>(value);
    for (std::size_t i = size; i-- > 0;)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Writes a little-endian 16-bit length into bytes already appended (a token's length, known
// once its content is written).
inline void patchLittleEndian16(std::vector<std::uint8_t>& out, std::size_t at, std::size_t value)
{
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace pensora::tds
