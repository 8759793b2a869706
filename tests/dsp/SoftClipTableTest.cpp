/*
 * Checks the limiter's soft clip table, entries 0 to 8000, and the lookups that read it. Entry i
 * stands for x = -2 + 0.0005 i. The parameterised tests fill the table for one softness k at a
 * time and hold it against landmarks and against a separate double-precision form of the curve.
 * The remaining tests cover the curve of a new engine, positions that are huge or not finite, and
 * the agreement of the lookup of many positions with the single one.
 */
#include "LimiterEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
float entry (const LimiterEngine& engine, int i)
{
    return engine.softClipTable[(size_t) i].load();
}

// Turns an input level into a table position: 2000 positions per unit with zero at 4000, so z =
// 1.0 reads position 6000 and z = -2.5 asks for -1000, below the table.
float lookup (const LimiterEngine& engine, float z)
{
    return LimiterEngine::lookupSoftClip (engine.softClipTable.data(), z * 2000.0f + 4000.0f);
}

/** The curve in its second form, in double precision: a - (a - 1 + k)^2 / 4k in the knee. */
double referenceCurve (double x, double k)
{
    const auto a = std::abs (x);
    double m;

    // The outer branches come first and include their bounds, so with k = 0 they take every level
    // between them and the division by 4k is not reached.
    if (a <= 1.0 - k)
        m = a;
    else if (a >= 1.0 + k)
        m = 1.0;
    else
        m = a - (a - 1.0 + k) * (a - 1.0 + k) / (4.0 * k);

    return x < 0.0 ? -m : m;
}

struct Softness
{
    float k;
    int lastLinearEntry; // last entry of the linear region
    float entryAtOne;    // entry 6000, x = 1.0
    int firstFlatEntry;  // first entry holding exactly 1.0
};

class SoftClipTable : public ::testing::TestWithParam<Softness>
{
protected:
    void SetUp() override { engine.setClipSoftness (GetParam().k); }

    LimiterEngine engine;
};
} // namespace

TEST_P (SoftClipTable, EndsCentreAndOddSymmetry)
{
    EXPECT_EQ (entry (engine, 0), -1.0f);
    EXPECT_EQ (entry (engine, 4000), 0.0f);
    EXPECT_EQ (entry (engine, 8000), 1.0f);

    for (int i = 0; i <= 4000; ++i)
        ASSERT_NEAR (entry (engine, 8000 - i), -entry (engine, i), 1.0e-6f) << "entry " << i;
}

TEST_P (SoftClipTable, MatchesTheCurveInDoublePrecision)
{
    const auto k = (double) GetParam().k;

    for (int i = 0; i <= 8000; ++i)
        ASSERT_NEAR (entry (engine, i), referenceCurve (-2.0 + 0.0005 * i, k), 2.0e-6) << "entry " << i;
}

TEST_P (SoftClipTable, LinearThenKneeThenFlat)
{
    const auto& p = GetParam();

    EXPECT_NEAR (entry (engine, p.lastLinearEntry), (float) (p.lastLinearEntry - 4000) * 0.0005f, 1.0e-6f);
    EXPECT_NEAR (entry (engine, 6000), p.entryAtOne, 1.0e-6f);

    for (int i = p.firstFlatEntry; i <= 8000; ++i)
        ASSERT_EQ (entry (engine, i), 1.0f) << "entry " << i;

    // Inside the knee the curve is d * d / 4k short of 1.0, d being the distance to 1 + k. One
    // entry back at k = 0.25 that is 0.0005 squared, 2.5e-7, still several float steps below 1.0,
    // so the strict comparison can hold.
    ASSERT_LT (entry (engine, p.firstFlatEntry - 1), 1.0f);

    // Monotonic, and never steeper than the identity: no overshoot and no fold-back.
    for (int i = 1; i <= 8000; ++i)
    {
        const auto step = entry (engine, i) - entry (engine, i - 1);
        ASSERT_GE (step, 0.0f) << "entry " << i;
        ASSERT_LE (step, 0.0005f + 1.0e-6f) << "entry " << i;
    }
}

TEST_P (SoftClipTable, LookupInsideAndBeyondTheTable)
{
    EXPECT_FLOAT_EQ (lookup (engine, 0.5f), 0.5f);
    EXPECT_EQ (lookup (engine, 3.0f), 1.0f);
    EXPECT_EQ (lookup (engine, -2.5f), -1.0f);
    EXPECT_EQ (lookup (engine, 2.0f), 1.0f); // position 8000 exactly: index limited to 7999

    // Halfway between two entries: linear interpolation.
    const auto between = LimiterEngine::lookupSoftClip (engine.softClipTable.data(), 6000.5f);
    EXPECT_NEAR (between, 0.5f * (entry (engine, 6000) + entry (engine, 6001)), 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (Softnesses,
                          SoftClipTable,
                          ::testing::Values (Softness { 0.0f, 6000, 1.0f, 6000 },
                                             Softness { 0.075f, 5850, 0.98125f, 6150 },
                                             Softness { 0.25f, 5500, 0.9375f, 6500 }));

TEST (SoftClipTableKnee, DefaultSoftnessKneeValues)
{
    LimiterEngine engine;
    engine.setClipSoftness (0.075f);
    // Entry 6100 is x = 1.05, inside the knee: 1.05 - 0.125 * 0.125 / 0.3 = 0.997917.
    EXPECT_NEAR (entry (engine, 6100), 0.997917f, 1.0e-6f);
}

TEST (SoftClipTableKnee, ANewEngineHoldsTheDefaultCurve)
{
    const LimiterEngine fresh;
    LimiterEngine reference;
    reference.setClipSoftness (0.075f);

    for (int i = 0; i <= 8000; ++i)
        ASSERT_EQ (entry (fresh, i), entry (reference, i)) << "entry " << i;
}

TEST (SoftClipLookup, NonFiniteAndHugePositionsAreDefined)
{
    const LimiterEngine engine;
    const auto* table = engine.softClipTable.data();
    const auto inf = std::numeric_limits<float>::infinity();

    EXPECT_EQ (LimiterEngine::lookupSoftClip (table, inf), 1.0f);
    EXPECT_EQ (LimiterEngine::lookupSoftClip (table, -inf), -1.0f);
    EXPECT_EQ (LimiterEngine::lookupSoftClip (table, 1.0e30f), 1.0f);
    EXPECT_EQ (LimiterEngine::lookupSoftClip (table, -1.0e30f), -1.0f);
    EXPECT_TRUE (std::isnan (LimiterEngine::lookupSoftClip (table, std::numeric_limits<float>::quiet_NaN())));
}

// The lookup of many positions at once gives each position's single lookup, bit for bit, at
// the edges of the table and of the float range as well as in between.
TEST (SoftClipLookup, ManyAtOnceEqualOneAtATime)
{
    LimiterEngine engine;
    engine.setClipSoftness (0.3f);
    const auto* table = engine.softClipTable.data();
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    std::vector<float> positions { 0.0f, -0.0f, -0.25f, -0.75f, -1.0f, -1.5f, 0.5f, 1.0f, 3999.9998f, 4000.0f, 4000.5f, 7998.9995f, 7999.0f, 7999.5f, 8000.0f, 8000.5f, 8001.0f, 8388607.5f, 8388608.0f, -8388608.5f, 16777216.0f, 1.0e30f, -1.0e30f, inf, -inf, nan, -nan, 1.0e-40f, -1.0e-40f, std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest() };

    juce::Random random (8392829);

    for (int i = 0; i < 2000; ++i)
        positions.push_back ((random.nextFloat() * 2.0f - 1.0f) * (float) std::pow (2.0, random.nextInt (30)));

    // Every length and offset, so that each position passes through each lane and the tail.
    for (size_t offset = 0; offset < 5; ++offset)
    {
        std::vector<float> many (positions.begin() + (long) offset, positions.end());
        // This overload replaces the positions in the vector by their results, so the loop below
        // takes each original position from the untouched list, shifted by the offset.
        LimiterEngine::lookupSoftClip (table, many.data(), (int) many.size());

        for (size_t i = 0; i < many.size(); ++i)
        {
            const auto single = LimiterEngine::lookupSoftClip (table, positions[i + offset]);
            // Compares bits, not values: a NaN never equals itself, and 0.0 equals -0.0, so a
            // float comparison would reject matching NaNs and miss a wrong sign of zero.
            ASSERT_EQ (std::memcmp (&many[i], &single, sizeof (float)), 0) << "position " << positions[i + offset] << ": " << many[i] << " where one lookup gives " << single;
        }
    }
}
