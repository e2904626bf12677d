#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pensora::demo {

// splitmix64: the same seed gives the same numbers with every compiler and standard library,
// which the distributions of <random> do not promise.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A number in [0, bound); bound > 0.
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }
    // A number in [low, high].
    long long between(long long low, long long high)
    {
        return low + static_cast<long long>(below(static_cast<std::uint64_t>(high - low + 1)));
    }
    // True in about percent of a hundred calls.
    bool chance(double percent) { return static_cast<double>(below(1000000)) < percent * 10000.0; }
    template <typename T>
    const T& pick(const std::vector<T>& items)
    {
        return items[below(items.size())];
    }
    // A string of count decimal digits, the first one not zero.
    std::string digits(int count)
    {
        std::string out(1, static_cast<char>('1' + below(9)));
        while (static_cast<int>(out.size()) < count)
            out += static_cast<char>('0' + below(10));
        return out;
    }
    template <typename T>
    void shuffle(std::vector<T>& items)
    {
        for (size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[below(i)]);
    }

private:
    std::uint64_t state_;
};

}  // namespace pensora::demo
