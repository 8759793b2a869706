// The same settings must sound the same however they were reached: a change made while audio
// runs against a fresh instance that was given the final settings from the start.

#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace processortest;

namespace
{
struct Settings
{
    double sampleRate;
    float lookaheadMs;
    bool oversampling;
};

struct LiveChangeCase
{
    const char* name;
    Settings initial;
    Settings final;
};

void PrintTo (const LiveChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int blockSize = 512;

void applyBeforePreparation (TavimoLimiterAudioProcessor& processor, const Settings& s)
{
    // 0 dB keeps the smoothed threshold at exactly 0 in either instance until the common step below.
    setParameter (processor, "threshold", 0.0f);
    setParameter (processor, "lookahead", s.lookaheadMs);
    setParameter (processor, "oversamp", s.oversampling ? 1.0f : 0.0f);
}

juce::AudioBuffer<float> silence (double sampleRate, double seconds)
{
    juce::AudioBuffer<float> buffer (2, (int) (sampleRate * seconds));
    buffer.clear();
    return buffer;
}

/** Silence long enough for every detector, delay line and filter to forget what came before,
    then a threshold step and loud noise, whose output is returned. */
juce::AudioBuffer<float> settleThenPlay (TavimoLimiterAudioProcessor& processor, double sampleRate)
{
    processInBlocks (processor, silence (sampleRate, 3.0), blockSize);
    setParameter (processor, "threshold", -3.0f);
    return processInBlocks (processor, noise (2, (int) (sampleRate * 0.5), 1.4f, 77), blockSize);
}

/** One-pole coefficient of a time constant in ms at a processing rate, in double precision. */
double coefficient (double ms, double processingRate)
{
    return 1.0 - std::exp (-1.0 / (ms * 0.001 * processingRate));
}

/** What the settings give by rule: attack and release 1.3 x the look-ahead, the threshold's
    2 ms, all at the processing rate, and the look-ahead in whole base-rate samples. */
void expectDerivedFromTheSettings (TavimoLimiterAudioProcessor& processor, const Settings& s)
{
    const auto processingRate = s.sampleRate * (s.oversampling ? 2.0 : 1.0);
    const auto& limiter = processor.limiter;

    EXPECT_EQ (limiter.lookaheadSamples.load(), (int) (((float) s.sampleRate * 0.001f) * s.lookaheadMs));
    EXPECT_NEAR (limiter.releaseMs.load(), 1.3 * s.lookaheadMs, 1.0e-5);
    EXPECT_NEAR (limiter.attackCoeff.load(), coefficient (1.3 * s.lookaheadMs, processingRate), 1.0e-7);
    EXPECT_NEAR (limiter.releaseCoeff.load(), coefficient (1.3 * s.lookaheadMs, processingRate), 1.0e-7);
    EXPECT_NEAR (limiter.thresholdSmoothing.load(), coefficient (2.0, processingRate), 1.0e-7);
}

class LiveChanges : public ::testing::TestWithParam<LiveChangeCase>
{
};
} // namespace

TEST_P (LiveChanges, SoundAsAFreshInstanceWithTheFinalSettings)
{
    const auto& c = GetParam();

    TavimoLimiterAudioProcessor live;
    applyBeforePreparation (live, c.initial);
    live.prepareToPlay (c.initial.sampleRate, blockSize);
    processInBlocks (live, noise (2, (int) (c.initial.sampleRate * 0.5), 1.4f, 5), blockSize);

    // The change, made the way a user or host makes it: parameters while playing, a new rate
    // through a new preparation with the same block size.
    if (std::abs (c.final.sampleRate - c.initial.sampleRate) > 0.0)
        live.prepareToPlay (c.final.sampleRate, blockSize);

    if (std::abs (c.final.lookaheadMs - c.initial.lookaheadMs) > 0.0f)
        setParameter (live, "lookahead", c.final.lookaheadMs);

    if (c.final.oversampling != c.initial.oversampling)
        setParameter (live, "oversamp", c.final.oversampling ? 1.0f : 0.0f);

    const auto liveOutput = settleThenPlay (live, c.final.sampleRate);

    TavimoLimiterAudioProcessor fresh;
    applyBeforePreparation (fresh, c.final);
    fresh.prepareToPlay (c.final.sampleRate, blockSize);
    const auto freshOutput = settleThenPlay (fresh, c.final.sampleRate);

    {
        SCOPED_TRACE ("live");
        expectDerivedFromTheSettings (live, c.final);
    }
    {
        SCOPED_TRACE ("fresh");
        expectDerivedFromTheSettings (fresh, c.final);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto bytes = sizeof (float) * (size_t) liveOutput.getNumSamples();
        const auto same = std::memcmp (liveOutput.getReadPointer (ch), freshOutput.getReadPointer (ch), bytes) == 0;

        // Bit for bit; where not, say where the two part.
        for (int i = 0; ! same && i < liveOutput.getNumSamples(); ++i)
        {
            ASSERT_EQ (liveOutput.getSample (ch, i), freshOutput.getSample (ch, i)) << "channel " << ch << " sample " << i;
        }

        EXPECT_TRUE (same) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (Roads,
                          LiveChanges,
                          ::testing::Values (LiveChangeCase { "ShorterLookahead", { 48000.0, 10.0f, true }, { 48000.0, 5.0f, true } },
                                             LiveChangeCase { "LongerLookaheadWithoutOversampling", { 44100.0, 2.0f, false }, { 44100.0, 15.0f, false } },
                                             LiveChangeCase { "OversamplingOff", { 48000.0, 10.0f, true }, { 48000.0, 10.0f, false } },
                                             LiveChangeCase { "OversamplingOn", { 48000.0, 10.0f, false }, { 48000.0, 10.0f, true } },
                                             LiveChangeCase { "HigherRate", { 44100.0, 10.0f, true }, { 96000.0, 10.0f, true } },
                                             LiveChangeCase { "LowerRateAndLookahead", { 96000.0, 10.0f, true }, { 48000.0, 7.5f, true } }),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

TEST (ThresholdSmoothing, IsTwoMillisecondsAtTheProcessingRateAfterEveryPreparation)
{
    struct Case
    {
        double firstRate;
        double secondRate;
        int secondBlock;
        bool oversampling;
    };

    // Rate-only changes (same block size) and a change of both.
    const Case cases[] = {
        { 44100.0, 96000.0, 512, true },
        { 96000.0, 44100.0, 512, false },
        { 48000.0, 192000.0, 256, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.firstRate) + " -> " + juce::String (c.secondRate) + " Hz");
        TavimoLimiterAudioProcessor processor;
        setParameter (processor, "oversamp", c.oversampling ? 1.0f : 0.0f);
        processor.prepareToPlay (c.firstRate, 512);
        processor.prepareToPlay (c.secondRate, c.secondBlock);

        EXPECT_NEAR (processor.limiter.thresholdSmoothing.load(), coefficient (2.0, c.secondRate * (c.oversampling ? 2.0 : 1.0)), 1.0e-7);
    }
}
