#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>

namespace bitcomparison
{
inline std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

inline std::string describe (float value)
{
    std::ostringstream text;
    text << std::setprecision (9) << value << " (0x" << std::hex << std::setw (8) << std::setfill ('0') << bitsOf (value) << ")";
    return text.str();
}

/** Whether two runs of floats are memcmp-equal; names the first index that differs and both values. */
inline ::testing::AssertionResult sameBits (const float* actual, const float* expected, int count, const std::string& what)
{
    if (std::memcmp (actual, expected, sizeof (float) * (size_t) count) == 0)
        return ::testing::AssertionSuccess();

    for (int i = 0; i < count; ++i)
        if (bitsOf (actual[i]) != bitsOf (expected[i]))
            return ::testing::AssertionFailure() << what << " [" << i << "]: production " << describe (actual[i])
                                                 << ", reference " << describe (expected[i]);

    return ::testing::AssertionFailure() << what << ": memcmp differs";
}

/** Whether two floats have the same bits; names both values. */
inline ::testing::AssertionResult sameBits (float actual, float expected, const std::string& what)
{
    return sameBits (&actual, &expected, 1, what);
}
} // namespace bitcomparison
