// Test data that no compressor can shrink.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace TestSupport {

// `size` pseudo-random bytes, the same for the same seed on every run.
inline std::string Noise(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

}  // namespace TestSupport
