#pragma once

// Shared helpers of the numerical tests.

#include "common/errortext.h"
#include "model/exception.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace vektest {

// Bitwise equality of doubles, printing both values in full on failure.
#define EXPECT_SAME_BITS(a, b)                                                                                         \
    EXPECT_EQ(                                                                                                         \
        std::bit_cast<std::uint64_t>(static_cast<double>(a)), std::bit_cast<std::uint64_t>(static_cast<double>(b)))    \
        << std::hexfloat << #a " = " << (a) << ", " #b " = " << (b)

inline double Uniform(std::mt19937& rng, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

} // namespace vektest
