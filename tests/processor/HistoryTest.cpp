/*
 * Feeds short buffers to writeHistory and checks the rings of per-point maxima and minima it
 * fills. Samples collect in the slot at historyIndex; when a point is full the index moves on and
 * the next slot is primed. Most tests call writeHistory directly on a prepared processor, while
 * the bypass test goes through whole-block processing. The rings, index, sample count and the
 * reading and writing flags carry state from one call to the next.
 */
#include "ProcessorTestHelpers.h"
#include "helpers/TestSignals.h"

#include <gtest/gtest.h>

using namespace processortest;

namespace
{
class History : public ::testing::Test
{
protected:
    // At 44.1 kHz the step is 15, so a point covers 17 samples.
    std::unique_ptr<TavimoLimiterAudioProcessor> processor = makePrepared (44100.0, 512);

    // The rings hold atomics, so a value must be loaded before it can be compared. There is no
    // range check: index has to lie within 0 to historySize - 1.
    float at (const std::array<std::atomic<float>, TavimoLimiterAudioProcessor::historySize>& ring, int index) const
    {
        return ring[(size_t) index].load();
    }
};
} // namespace

// Exactly 17 samples close point 0. Its minimum stays 0 although every sample is 0.5, because that
// slot began at 0. Slot 1 is already primed with -2 and 2, so the first sample within that range
// replaces both.
TEST_F (History, FirstPointStartsFromZeroAndTheNextFromOutsideTheRange)
{
    processor->writeHistory (testsignals::constant (2, 17, 0.5f));

    EXPECT_EQ (at (processor->historyMaxL, 0), 0.5f);
    EXPECT_EQ (at (processor->historyMinL, 0), 0.0f);
    EXPECT_EQ (at (processor->historyMaxR, 0), 0.5f);
    EXPECT_EQ (at (processor->historyMinR, 0), 0.0f);
    EXPECT_EQ (processor->historyIndex.load(), 1);
    EXPECT_EQ (at (processor->historyMaxL, 1), -2.0f);
    EXPECT_EQ (at (processor->historyMinL, 1), 2.0f);
    EXPECT_EQ (at (processor->historyMaxR, 1), -2.0f);
    EXPECT_EQ (at (processor->historyMinR, 1), 2.0f);
}

TEST_F (History, ClosedPointsHoldTheExtremesOfTheirSeventeenSamples)
{
    const auto input = noise (2, 17 * 60, 1.0f, 8392829);

    // Odd block lengths: points do not follow block boundaries.
    for (int start = 0; start < input.getNumSamples(); start += 37)
    {
        const auto length = std::min (37, input.getNumSamples() - start);
        juce::AudioBuffer<float> block (2, length);

        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, start, length);

        processor->writeHistory (block);
    }

    ASSERT_EQ (processor->historyIndex.load(), 60);

    // Point 0 is left out because it starts from zero rather than from -2 and 2, so its extremes
    // need not come from its samples.
    for (int point = 1; point < 60; ++point)
    {
        for (int c = 0; c < 2; ++c)
        {
            auto highest = -2.0f;
            auto lowest = 2.0f;

            for (int i = point * 17; i < (point + 1) * 17; ++i)
            {
                highest = std::max (highest, input.getSample (c, i));
                lowest = std::min (lowest, input.getSample (c, i));
            }

            const auto& maxRing = c == 0 ? processor->historyMaxL : processor->historyMaxR;
            const auto& minRing = c == 0 ? processor->historyMinL : processor->historyMinR;
            ASSERT_EQ (at (maxRing, point), highest) << "point " << point << " channel " << c;
            ASSERT_EQ (at (minRing, point), lowest) << "point " << point << " channel " << c;
        }
    }
}

TEST_F (History, ABlockWhileTheEditorReadsIsDropped)
{
    processor->writeHistory (testsignals::constant (2, 5, 0.25f));
    processor->historyReading = 1;
    // With the 5 samples already counted, these 100 would have closed six points (6 x 17 = 102).
    // The index staying at 0 and the count at 5 show that the whole block was skipped.
    processor->writeHistory (testsignals::constant (2, 100, 0.9f));
    processor->historyReading = 0;

    EXPECT_EQ (processor->historyIndex.load(), 0);
    EXPECT_EQ (processor->historySampleCount, 5);
    EXPECT_EQ (at (processor->historyMaxL, 0), 0.25f);
    EXPECT_EQ (processor->historyWriting.load(), 0);
}

TEST_F (History, IndexWrapsAfterTheLastPoint)
{
    for (int b = 0; b < 1000; ++b)
        processor->writeHistory (testsignals::constant (2, 17, 0.1f));

    EXPECT_EQ (processor->historyIndex.load(), 0);
    EXPECT_EQ (at (processor->historyMaxL, 999), 0.1f);
    // Slot 0 held 0.1 from the first round; -2 shows that wrapping primes it again, so old
    // extremes do not leak into the new point.
    EXPECT_EQ (at (processor->historyMaxL, 0), -2.0f);
}

TEST_F (History, AnEmptyBlockChangesNothing)
{
    processor->writeHistory (testsignals::constant (2, 3, 0.3f));
    processor->writeHistory (juce::AudioBuffer<float> (2, 0));

    EXPECT_EQ (processor->historyWriting.load(), 0);
    EXPECT_EQ (processor->historyIndex.load(), 0);
    EXPECT_EQ (processor->historySampleCount, 3);
}

TEST (HistoryMono, LeavesTheRightRingsAlone)
{
    auto processor = makePrepared (44100.0, 512, 1);
    ASSERT_EQ (processor->numChannels.load(), 1);

    processor->writeHistory (noise (1, 17 * 10, 1.0f, 3));

    EXPECT_EQ (processor->historyIndex.load(), 10);

    for (int i = 0; i < TavimoLimiterAudioProcessor::historySize; ++i)
    {
        // Still 0 rather than -2 or 2: in mono the right slots are not even primed when a point
        // closes.
        ASSERT_EQ (processor->historyMaxR[(size_t) i].load(), 0.0f) << i;
        ASSERT_EQ (processor->historyMinR[(size_t) i].load(), 0.0f) << i;
    }
}

TEST (HistoryBypass, ShowsTheUndelayedInput)
{
    auto processor = std::make_unique<TavimoLimiterAudioProcessor>();
    setParameter (*processor, "bypass", 1.0f);
    processor->prepareToPlay (44100.0, 512);
    // A latency above 17 samples means the delayed signal could not yet contain the input's first
    // point, so a match below can only come from the undelayed input.
    ASSERT_GT (processor->getLatencySamples(), 17);

    const auto input = noise (2, 512, 0.5f, 11);
    processInBlocks (*processor, input, 512);

    // Starts at 0, as the first point's slot does.
    auto highest = 0.0f;

    for (int i = 0; i < 17; ++i)
        highest = std::max (highest, input.getSample (0, i));

    EXPECT_EQ (processor->historyMaxL[0].load(), highest);
}
