#pragma once

// Shared helpers of the numerical tests.

#include "model/exception.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace vektest {

// The message of the EvekException that f raises, or "(nothing raised)".
inline std::string ErrorText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const vek::EvekException& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// Bitwise equality of doubles, printing both values in full on failure.
#define EXPECT_SAME_BITS(a, b)                                                                                      \
    EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(a)), std::bit_cast<std::uint64_t>(static_cast<double>(b))) \
        << std::hexfloat << #a " = " << (a) << ", " #b " = " << (b)

inline double Uniform(std::mt19937& rng, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

} // namespace vektest
