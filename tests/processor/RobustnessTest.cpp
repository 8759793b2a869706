/*
 * Puts the processor through unusual sample rates, irregular block sizes and non-finite or huge
 * samples, and checks that audio and match gain stay finite. Where an exact result can be had, a
 * second processor supplies it: the same signal in fixed blocks, or the same signal with silence
 * in place of the bad samples. Processors carry state from block to block, so each such comparison
 * uses a new pair set up alike. Three of the four output choices are selected by parameters in
 * makeForOutput, while the host's bypass is selected by how the blocks are then processed.
 */
#include "ProcessorTestHelpers.h"
#include "helpers/TestSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

using namespace processortest;

namespace
{
// The parameter is the sample rate in Hz.
class SampleRates : public ::testing::TestWithParam<double>
{
};
} // namespace

TEST_P (SampleRates, ProcessFiniteAudioWithTheFormulasLatency)
{
    const auto rate = GetParam();
    TavimoLimiterAudioProcessor processor;
    setParameter (processor, "match", 1.0f);
    processor.prepareToPlay (rate, 512);

    // The look-ahead parameter is left alone, so 10.0f is its default in milliseconds; at 11025 Hz
    // that is 110.25, which counts as 110 whole samples.
    EXPECT_EQ (processor.getLatencySamples(), referenceLatency (rate, 10.0f, true, true, 2, 512));

    // A quarter of a second at each rate, from 2000 samples at 8 kHz to 96000 at 384 kHz.
    const auto input = testsignals::sine (2, (int) (rate * 0.25), rate, 1000.0, 1.5f);
    const auto output = processInBlocks (processor, input, 512);

    EXPECT_TRUE (allFinite (output));
    // A loose ceiling, about +12 dB, taken over both channels: it catches a runaway gain and does
    // not measure the limiter's accuracy.
    EXPECT_LE (output.getMagnitude (0, output.getNumSamples()), 4.0f);
    EXPECT_TRUE (std::isfinite (processor.matchGainDb.load()));
}

INSTANTIATE_TEST_SUITE_P (From8kTo384k, SampleRates, ::testing::Values (8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0));

namespace
{
// Draws block lengths that add up to exactly total. The fixed seed makes a failing sequence
// repeatable. Maximum must be at least 2, because half of it is the bound of a random draw.
std::vector<int> randomBlockSizes (int total, int maximum, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<int> sizes;

    for (int sum = 0; sum < total;)
    {
        // Empty, single-sample, odd and full blocks, in any order.
        const auto pick = random.nextInt (5);
        // Two picks in five give an odd length: for a maximum of 512 the draw is 0 to 255, so
        // lengths run from 1 to 511. An empty block does not advance the sum, so the loop simply
        // draws again.
        auto size = pick == 0 ? 0 : pick == 1 ? 1
                                : pick == 2   ? maximum
                                              : 1 + 2 * random.nextInt (maximum / 2);
        // Trims the last block, so that with 100 samples left a pick of 512 becomes 100 and the
        // sum cannot pass total.
        size = std::min (size, total - sum);
        sizes.push_back (size);
        sum += size;
    }

    return sizes;
}

// The sizes must add up to the input's length: a larger sum would read past its end, and a smaller
// one would leave the tail of the output unwritten.
juce::AudioBuffer<float> processInSizes (TavimoLimiterAudioProcessor& processor, const juce::AudioBuffer<float>& input, const std::vector<int>& sizes)
{
    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    juce::MidiBuffer midi;
    int start = 0;

    for (auto size : sizes)
    {
        // Each buffer has exactly the block's length, so the processor sees the true size, zero
        // included.
        juce::AudioBuffer<float> block (input.getNumChannels(), size);

        for (int c = 0; c < input.getNumChannels(); ++c)
            block.copyFrom (c, 0, input, c, start, size);

        processor.processBlock (block, midi);

        for (int c = 0; c < input.getNumChannels(); ++c)
            output.copyFrom (c, start, block, c, 0, size);

        start += size;
    }

    return output;
}
} // namespace

TEST (BlockSizes, ChangingSizesGiveTheSameOutputAsFixedOnes)
{
    // Without oversampling the output depends on no block boundary: the final clip is off and
    // everything else runs sample by sample.
    const auto input = noise (2, 48000, 1.4f, 8392829);
    // Both processors come from the same recipe, so block size is the only difference between the
    // runs. A threshold of -4 dB is about 0.63, well below the noise peaks of 1.4, which keeps the
    // gain reduction at work throughout.
    auto makeProcessor = []
    {
        auto processor = std::make_unique<TavimoLimiterAudioProcessor>();
        setParameter (*processor, "oversamp", 0.0f);
        setParameter (*processor, "threshold", -4.0f);
        processor->prepareToPlay (48000.0, 512);
        return processor;
    };

    auto fixed = makeProcessor();
    const auto reference = processInBlocks (*fixed, input, 512);

    auto changing = makeProcessor();
    const auto output = processInSizes (*changing, input, randomBlockSizes (input.getNumSamples(), 512, 77));

    // Exact equality, without a tolerance: a state variable that advanced per block instead of per
    // sample would show here.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (c, i), reference.getSample (c, i)) << "channel " << c << " sample " << i;
}

// Oversampling stays on here, so the output may depend on block boundaries and only finiteness is
// checked. Match and auto threshold are switched on after preparation, which also covers enabling
// them on a prepared processor.
TEST (BlockSizes, ChangingSizesWithEverythingOnStayFinite)
{
    auto processor = makePrepared (44100.0, 512);
    setParameter (*processor, "match", 1.0f);
    setParameter (*processor, "autothresh", 1.0f);

    const auto input = noise (2, 44100, 2.0f, 5);
    const auto output = processInSizes (*processor, input, randomBlockSizes (input.getNumSamples(), 512, 78));

    EXPECT_TRUE (allFinite (output));
    EXPECT_TRUE (std::isfinite (processor->matchGainDb.load()));
}

TEST (BlockSizes, AnEmptyBlockLeavesTheMatchGainAlone)
{
    auto processor = makePrepared (48000.0, 512);
    juce::MidiBuffer midi;

    // 50 blocks of 512 are 25600 samples, a little over half a second, so the meters hold real
    // readings when the empty block arrives. The block index as seed gives each block different
    // noise.
    for (int b = 0; b < 50; ++b)
    {
        auto block = noise (2, 512, 0.3f, b);
        processor->processBlock (block, midi);
    }

    // A planted value, so that any update made by the empty block would replace it and show.
    processor->matchGainDb = 2.0f;
    juce::AudioBuffer<float> empty (2, 0);
    processor->processBlock (empty, midi);
    EXPECT_EQ (processor->matchGainDb.load(), 2.0f);
}

namespace
{
// The name doubles as the test's name, so it holds letters and digits only.
struct BadSampleCase
{
    const char* name;
    float value;
    bool oversampling;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct.
void PrintTo (const BadSampleCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadSamples : public ::testing::TestWithParam<BadSampleCase>
{
};
} // namespace

TEST_P (BadSamples, OutputIsFiniteAgainSoonAfterTheInputIs)
{
    const auto& c = GetParam();
    constexpr double rate = 48000.0;
    TavimoLimiterAudioProcessor processor;
    setParameter (processor, "oversamp", c.oversampling ? 1.0f : 0.0f);
    processor.prepareToPlay (rate, 480);

    // The same processor serves both passes, so the matched pass also starts from whatever the bad
    // samples of the first one left behind.
    for (const auto matched : { false, true })
    {
        SCOPED_TRACE (matched ? "matched" : "processed");
        setParameter (processor, matched ? "match" : "unmatch", 1.0f);

        auto input = noise (2, 48000, 0.7f, 21);

        // Ten bad samples alternating between the channels, five in each: sample 1000 goes to
        // channel 0, sample 1001 to channel 1. All of them fall in the third block, which covers
        // samples 960 to 1439.
        for (int i = 1000; i < 1010; ++i)
            input.setSample (i % 2, i, c.value);

        const auto output = processInBlocks (processor, input, 480);

        // The look-ahead (480 samples) and the oversampler's filters clear the bad samples within
        // a few hundred samples more; leave them 0.1 s.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 1010 + 4800; i < output.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (output.getSample (ch, i))) << "channel " << ch << " sample " << i;

        EXPECT_TRUE (std::isfinite (processor.matchGainDb.load()));
    }
}

INSTANTIATE_TEST_SUITE_P (Values,
                          BadSamples,
                          ::testing::Values (BadSampleCase { "NaN", std::numeric_limits<float>::quiet_NaN(), false },
                                             BadSampleCase { "NaNOversampled", std::numeric_limits<float>::quiet_NaN(), true },
                                             BadSampleCase { "Infinity", std::numeric_limits<float>::infinity(), false },
                                             BadSampleCase { "MinusInfinityOversampled", -std::numeric_limits<float>::infinity(), true }),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

namespace
{
enum class OutputChoice
{
    processed,
    matched,
    bypassed,
    hostBypassed
};

// Labels for failure traces only. The switch has no default, so a compiler can warn when a new
// choice lacks a name.
const char* nameOf (OutputChoice choice)
{
    switch (choice)
    {
        case OutputChoice::processed:
            return "processed";
        case OutputChoice::matched:
            return "matched";
        case OutputChoice::bypassed:
            return "bypassed";
        case OutputChoice::hostBypassed:
            return "bypassed by the host";
    }

    return "";
}

constexpr OutputChoice outputChoices[] = { OutputChoice::processed, OutputChoice::matched, OutputChoice::bypassed, OutputChoice::hostBypassed };

// Parameters are set before prepareToPlay, so preparation already sees the chosen oversampling.
// For hostBypassed the result is set up just like the processed one; the caller must pass
// hostBypass to processInBlocks for the bypass to happen.
std::unique_ptr<TavimoLimiterAudioProcessor> makeForOutput (OutputChoice choice, bool oversampling, float gainDb = 0.0f)
{
    auto processor = std::make_unique<TavimoLimiterAudioProcessor>();
    setParameter (*processor, "oversamp", oversampling ? 1.0f : 0.0f);
    setParameter (*processor, "gain", gainDb);
    setParameter (*processor, choice == OutputChoice::matched ? "match" : "unmatch", 1.0f);
    setParameter (*processor, "bypass", choice == OutputChoice::bypassed ? 1.0f : 0.0f);
    processor->prepareToPlay (48000.0, 480);
    return processor;
}

struct NonFiniteCase
{
    const char* name;
    float value;
    bool wholeBlock; // else a single sample of one channel
    bool oversampling;
};

void PrintTo (const NonFiniteCase& c, std::ostream* os)
{
    *os << c.name;
}

class NonFiniteInput : public ::testing::TestWithParam<NonFiniteCase>
{
};
} // namespace

// Runs two equal processors, one fed zeros where the other is fed the bad value, and demands the
// same output bits. This is stricter than recovering after a while: a bad sample may leave no
// trace in any delay, filter or meter that reaches the output.
TEST_P (NonFiniteInput, BecomesSilenceAndNothingElseChanges)
{
    const auto& c = GetParam();
    constexpr int n = 480;

    const auto clean = noise (2, n * 25, 0.9f, 31);
    auto withSilence = clean;
    auto withBadSamples = clean;

    // Samples 2400 to 2879 are exactly the sixth block of 480, so one call receives nothing but
    // bad samples in both channels.
    if (c.wholeBlock)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 5 * n; i < 6 * n; ++i)
            {
                withSilence.setSample (ch, i, 0.0f);
                withBadSamples.setSample (ch, i, c.value);
            }
    }
    else
    {
        // Sample 1001 lies 41 samples into the third block, so good samples surround it and the
        // other channel stays untouched.
        withSilence.setSample (0, 1001, 0.0f);
        withBadSamples.setSample (0, 1001, c.value);
    }

    for (const auto choice : outputChoices)
    {
        SCOPED_TRACE (nameOf (choice));
        auto reference = makeForOutput (choice, c.oversampling);
        auto tested = makeForOutput (choice, c.oversampling);

        const auto byHost = choice == OutputChoice::hostBypassed;
        const auto expected = processInBlocks (*reference, withSilence, n, byHost);
        const auto output = processInBlocks (*tested, withBadSamples, n, byHost);

        // Needed besides the comparison below, because memcmp would also accept the same NaN on
        // both sides.
        ASSERT_TRUE (allFinite (output));

        // Comparing bytes also tells 0.0 from -0.0, which == treats as equal.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (output.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * (size_t) output.getNumSamples()), 0) << "channel " << ch;

        // The match gain depends on the loudness meters, so it shows whether a bad sample reached
        // them even when the chosen output does not use the gain.
        EXPECT_EQ (tested->matchGainDb.load(), reference->matchGainDb.load());
    }
}

INSTANTIATE_TEST_SUITE_P (Values,
                          NonFiniteInput,
                          ::testing::Values (NonFiniteCase { "NaNSample", std::numeric_limits<float>::quiet_NaN(), false, false },
                                             NonFiniteCase { "NaNSampleOversampled", std::numeric_limits<float>::quiet_NaN(), false, true },
                                             NonFiniteCase { "NaNBlock", std::numeric_limits<float>::quiet_NaN(), true, false },
                                             NonFiniteCase { "NaNBlockOversampled", std::numeric_limits<float>::quiet_NaN(), true, true },
                                             NonFiniteCase { "InfinitySample", std::numeric_limits<float>::infinity(), false, false },
                                             NonFiniteCase { "InfinitySampleOversampled", std::numeric_limits<float>::infinity(), false, true },
                                             NonFiniteCase { "InfinityBlock", std::numeric_limits<float>::infinity(), true, false },
                                             NonFiniteCase { "InfinityBlockOversampled", std::numeric_limits<float>::infinity(), true, true },
                                             NonFiniteCase { "MinusInfinitySample", -std::numeric_limits<float>::infinity(), false, false },
                                             NonFiniteCase { "MinusInfinitySampleOversampled", -std::numeric_limits<float>::infinity(), false, true },
                                             NonFiniteCase { "MinusInfinityBlock", -std::numeric_limits<float>::infinity(), true, false },
                                             NonFiniteCase { "MinusInfinityBlockOversampled", -std::numeric_limits<float>::infinity(), true, true }),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

TEST (NonFiniteOutput, HugeFiniteInputThatOverflowsOnTheWayLeavesNoInfinity)
{
    // Near the float's limit, +18 dB of input gain overflows before the engine sees the block.
    constexpr int n = 480;
    auto input = noise (2, n * 10, 1.0f, 3);

    // Keeps the sign pattern of the noise but pushes each sample close to the largest float, about
    // 3.4e38. A gain of 18 dB is a factor of about 7.9, so 3.0e38 would become about 2.4e39, which
    // a float cannot hold.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, input.getSample (ch, i) > 0.0f ? 3.0e38f : -3.0e38f);

    for (const auto oversampling : { false, true })
    {
        for (const auto choice : outputChoices)
        {
            SCOPED_TRACE (juce::String (nameOf (choice)) + (oversampling ? ", oversampled" : ""));
            // A new processor for each combination, so an overflow in one output choice cannot
            // affect the next.
            auto processor = makeForOutput (choice, oversampling, 18.0f);
            EXPECT_TRUE (allFinite (processInBlocks (*processor, input, n, choice == OutputChoice::hostBypassed)));
        }
    }
}
