/*
 * Checks the loudness-match gain against a separate double-precision computation of the same
 * update. The table-driven cases call updateMatchGain directly on an unprepared processor, so
 * gain, loudness values and block duration can be chosen freely. The other tests go through
 * processBlock, where the gain saved before a block and the read-outs left after it are given to
 * the reference to predict the new gain. Two longer runs let the loop settle on a steady tone, and
 * drive a meter to infinity to see the gain hold and then move again.
 */
#include "ProcessorTestHelpers.h"
#include "helpers/TestSignals.h"

#include <gtest/gtest.h>

#include <limits>

using namespace processortest;

namespace
{
/** The per-block loudness-match update, computed naively in double precision. */
double referenceMatchUpdate (double m, double input, double matched, double dt)
{
    const auto diff = input - matched;
    // The clamp also acts when the loudness already agrees: a gain of 15 dB with no difference
    // gets the target 12 and is pulled back into range.
    const auto target = std::max (-18.0, std::min (12.0, m + 0.2 * dt * diff));
    const auto rate = std::abs (diff) > 1.5 ? dt * 2.5 : dt * 0.5;
    // In WorkedExample dt is 0.01 and the difference 10, so the target is 0.02 and the rate 0.025;
    // the tanh of 0.8 is about 0.664 and the step about 0.0166 dB. With dt 0 this becomes 0 / 0,
    // so the empty block needs a literal expected value.
    auto step = rate * rationalTanh ((target - m) / rate);

    // Below -50 a step may bring the gain closer to zero but not push it further away. At a gain
    // of exactly 0 the product is 0, so both directions stay open.
    if (input < -50.0 && step * m > 0.0)
        step = 0.0;

    return m + step;
}

struct MatchCase
{
    // Also used as the generated test name, so it must be unique in the table and hold just
    // letters, digits or underscores.
    const char* name;
    float matchGainDb, inputLufs, matchedLufs;
    int numSamples;
    double sampleRate;
    float expected; // NaN: compare with the reference
};

void PrintTo (const MatchCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr auto useReference = std::numeric_limits<float>::quiet_NaN();
constexpr auto inf = std::numeric_limits<float>::infinity();

class LoudnessMatchUpdate : public ::testing::TestWithParam<MatchCase>
{
};
} // namespace

TEST_P (LoudnessMatchUpdate, MovesTheGainTowardTheInputLoudness)
{
    const auto& c = GetParam();
    TavimoLimiterAudioProcessor processor;
    processor.matchGainDb = c.matchGainDb;

    const auto dt = (float) c.numSamples / (float) c.sampleRate;
    processor.updateMatchGain (c.inputLufs, c.matchedLufs, dt);

    // The rows with infinite read-outs carry a literal 1.0 because the reference would move the
    // gain there: its clamp turns the infinite or NaN difference into a limit as target.
    const auto expected = std::isnan (c.expected) ? (float) referenceMatchUpdate (c.matchGainDb, c.inputLufs, c.matchedLufs, dt) : c.expected;
    EXPECT_NEAR (processor.matchGainDb.load(), expected, 2.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (
    Cases,
    LoudnessMatchUpdate,
    ::testing::Values (
        // 480 samples at 48 kHz, 10 dB quieter matched signal: rises by about 0.0166 dB.
        MatchCase { "WorkedExample", 0.0f, -14.0f, -24.0f, 480, 48000.0, 0.0166015f },
        MatchCase { "SmallDifference", 0.5f, -14.0f, -14.8f, 512, 44100.0, useReference },
        MatchCase { "LargeNegativeDifference", 2.0f, -20.0f, -9.0f, 1024, 96000.0, useReference },
        MatchCase { "HeldAtTheUpperLimit", 12.0f, -10.0f, -20.0f, 480, 48000.0, 12.0f },
        MatchCase { "BroughtBackFromAboveTheLimit", 15.0f, -14.0f, -14.0f, 4800, 48000.0, useReference },
        MatchCase { "BroughtBackFromBelowTheLimit", -20.0f, -14.0f, -14.0f, 4800, 48000.0, useReference },
        MatchCase { "QuietInputDoesNotRaiseAPositiveGain", 3.0f, -60.0f, -65.0f, 480, 48000.0, 3.0f },
        MatchCase { "QuietInputMayLowerAPositiveGain", 3.0f, -60.0f, -55.0f, 480, 48000.0, useReference },
        MatchCase { "QuietInputDoesNotLowerANegativeGain", -3.0f, -60.0f, -55.0f, 480, 48000.0, -3.0f },
        MatchCase { "QuietInputMayRaiseANegativeGain", -3.0f, -60.0f, -65.0f, 480, 48000.0, useReference },
        MatchCase { "QuietInputMovesFreelyFromZero", 0.0f, -60.0f, -65.0f, 480, 48000.0, useReference },
        MatchCase { "EmptyBlockHolds", 1.0f, -14.0f, -24.0f, 0, 48000.0, 1.0f },
        MatchCase { "InfiniteReadOutsHold", 1.0f, inf, inf, 480, 48000.0, 1.0f },
        MatchCase { "InfiniteInputHolds", 1.0f, inf, -20.0f, 480, 48000.0, 1.0f },
        MatchCase { "InfiniteMatchedHolds", 1.0f, -20.0f, inf, 480, 48000.0, 1.0f }),
    [] (const auto& testInfo)
    { return std::string (testInfo.param.name); });

TEST (LoudnessMatch, ProcessBlockUpdatesFromItsOwnReadOuts)
{
    auto processor = makePrepared (48000.0, 480);
    setParameter (*processor, "match", 1.0f);
    juce::MidiBuffer midi;

    for (int b = 0; b < 200; ++b)
    {
        // Must be read before the block, which overwrites it; the read-outs are taken afterwards,
        // since the update uses the values measured in that same block.
        const auto before = processor->matchGainDb.load();
        auto block = noise (2, 480, 0.8f, b + 1);
        processor->processBlock (block, midi);

        const auto expected = referenceMatchUpdate (before, processor->inputLufs.load(), processor->matchedLufs.load(), 0.01);
        ASSERT_NEAR (processor->matchGainDb.load(), expected, 1.0e-5) << "block " << b;
    }
}

TEST (LoudnessMatch, SettlesOnTheInputLoudness)
{
    // A steady signal limited by a few dB: after enough time the matched output is as loud as the input.
    auto processor = makePrepared (48000.0, 512);
    setParameter (*processor, "threshold", -6.0f);
    setParameter (*processor, "match", 1.0f);

    // A peak of 0.9 is about -0.9 dB, some 5 dB over the threshold. Near balance the step is about
    // 0.2 * dt * difference, a time constant of roughly 5 s, so 24 s leaves little of the gap.
    const auto input = testsignals::sine (2, 48000 * 24, 48000.0, 440.0, 0.9f);
    processInBlocks (*processor, input, 512);

    EXPECT_NEAR (processor->matchedLufs.load(), processor->inputLufs.load(), 0.3f);
}

TEST (LoudnessMatch, InfiniteReadOutsLeaveTheGainFiniteAndTheMatchResumes)
{
    // An infinite input sample is silenced before any meter sees it, but the largest finite one
    // still overflows the input meter's square. As the last sample of a block it leaves the
    // meter's filters clean but its bin infinite: the input read-out goes to +inf for 3 s.
    TavimoLimiterAudioProcessor processor;
    setParameter (processor, "oversamp", 0.0f);
    setParameter (processor, "clipon", 0.0f);
    setParameter (processor, "match", 1.0f);
    processor.prepareToPlay (48000.0, 480);
    // The latency equals one block, so a sample at the end of one block leaves the delayed path at
    // the end of the next; feed (2, true) covers both moments.
    ASSERT_EQ (processor.getLatencySamples(), 480);
    juce::MidiBuffer midi;

    auto feed = [&] (int numBlocks, bool withHugeSample)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            auto block = noise (2, 480, 0.1f, b + 7);

            if (withHugeSample && b == 0)
                block.setSample (0, 479, std::numeric_limits<float>::max());

            processor.processBlock (block, midi);
            // A failing ASSERT returns from this lambda, not from the test, so the checks after
            // the call still run.
            ASSERT_TRUE (std::isfinite (processor.matchGainDb.load())) << "block " << b;
        }
    };

    feed (100, false);
    // Puts the gain clearly off balance. If it were already settled, an unchanged gain later on
    // would not tell holding from having nothing to correct.
    processor.matchGainDb = 6.0f;
    feed (2, true);
    ASSERT_EQ (processor.inputLufs.load(), std::numeric_limits<float>::infinity());

    const auto held = processor.matchGainDb.load();
    feed (250, false); // the meters hold the infinity for their 3 s window
    EXPECT_EQ (processor.matchGainDb.load(), held);

    // The 250 blocks above last 2.5 s, inside the window; these 2 s more carry the infinite bin
    // out of it.
    feed (200, false);
    ASSERT_TRUE (std::isfinite (processor.inputLufs.load()));
    ASSERT_TRUE (std::isfinite (processor.matchedLufs.load()));
    EXPECT_NE (processor.matchGainDb.load(), held) << "the match works again";

    const auto before = processor.matchGainDb.load();
    feed (1, false);
    EXPECT_NEAR (processor.matchGainDb.load(), referenceMatchUpdate (before, processor.inputLufs.load(), processor.matchedLufs.load(), 0.01), 1.0e-5);
}
