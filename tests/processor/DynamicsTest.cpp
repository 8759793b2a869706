// The compressor's dynamics measured through the whole processor and compared with closed
// forms: the peak detector's fall, the static gain-reduction curve, the attack and release
// time constants and the automatic threshold.

#include "ProcessorTestHelpers.h"
#include "helpers/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

using namespace processortest;

namespace
{
struct Settings
{
    double sampleRate = 48000.0;
    int blockSize = 480;
    float thresholdDb = -0.5f;
    float lookaheadMs = 10.0f;
    float kneeDb = 0.3f;
    bool oversampling = false;
    bool clipper = false;
    bool autoThreshold = false;
};

/** A fresh processor with the compressor on, set up through its parameters and prepared. */
std::unique_ptr<TavimoLimiterAudioProcessor> makeCompressor (const Settings& s)
{
    auto processor = std::make_unique<TavimoLimiterAudioProcessor>();
    setParameter (*processor, "threshold", s.thresholdDb);
    setParameter (*processor, "lookahead", s.lookaheadMs);
    setParameter (*processor, "knee", s.kneeDb);
    setParameter (*processor, "oversamp", s.oversampling ? 1.0f : 0.0f);
    setParameter (*processor, "clipon", s.clipper ? 1.0f : 0.0f);
    setParameter (*processor, "autothresh", s.autoThreshold ? 1.0f : 0.0f);
    setParameter (*processor, "compress", 1.0f);
    processor->prepareToPlay (s.sampleRate, s.blockSize);
    return processor;
}

/** Decibels of a linear magnitude, in double. */
double toDb (double magnitude)
{
    return 20.0 * std::log10 (magnitude);
}

juce::AudioBuffer<float> silence (int numSamples)
{
    return testsignals::constant (2, numSamples, 0.0f);
}

/** The soft-knee gain computer with an unlimited ratio: reduction in dB for a level over the threshold. */
double kneeReduction (double overDb, double kneeDb)
{
    const auto knee = std::max (kneeDb, 0.01);
    const auto half = knee * 0.5;

    if (overDb < -half)
        return 0.0;

    if (overDb > half)
        return overDb;

    return (overDb + half) * (overDb + half) / (2.0 * knee);
}

/** Attack and release time in ms: both 1.3 x the look-ahead once the processor has read its parameters. */
double attackAndReleaseMs (float lookaheadMs)
{
    return 1.3 * lookaheadMs;
}
} // namespace

//==============================================================================
struct FallCase
{
    double sampleRate;
    bool oversampling;

    friend std::ostream& operator<< (std::ostream& out, const FallCase& c)
    {
        return out << c.sampleRate << " Hz, oversampling " << c.oversampling;
    }
};

class PeakDetectorFall : public ::testing::TestWithParam<FallCase>
{
};

// After a full-scale burst the detector falls by a fixed number of dB per second of audio,
// whatever the rate and the oversampling.
TEST_P (PeakDetectorFall, FallsBy650DbPerSecondOfAudio)
{
    const auto& c = GetParam();
    Settings settings;
    settings.sampleRate = c.sampleRate;
    settings.blockSize = (int) c.sampleRate / 100;
    settings.oversampling = c.oversampling;
    auto processor = makeCompressor (settings);

    // Ten whole cycles, ending on a zero crossing so that the oversampler barely rings.
    const auto tenthOfASecond = (int) c.sampleRate / 10;
    processInBlocks (*processor, testsignals::sine (2, tenthOfASecond, c.sampleRate, 100.0, 1.0f), settings.blockSize);

    processInBlocks (*processor, silence (tenthOfASecond / 2), settings.blockSize);
    const float early[2] = { processor->limiter.peakLevelDb[0], processor->limiter.peakLevelDb[1] };

    processInBlocks (*processor, silence (tenthOfASecond * 3 / 2), settings.blockSize);
    const float late[2] = { processor->limiter.peakLevelDb[0], processor->limiter.peakLevelDb[1] };

    for (int channel = 0; channel < 2; ++channel)
    {
        ASSERT_GT (late[channel], -200.0f) << "measured on the floor, channel " << channel;
        EXPECT_NEAR ((early[channel] - late[channel]) / 0.15f, 650.0f, 3.0f) << "dB per second, channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndOversampling,
                          PeakDetectorFall,
                          ::testing::Values (FallCase { 48000.0, false },
                                             FallCase { 48000.0, true },
                                             FallCase { 44100.0, true },
                                             FallCase { 96000.0, false }));

//==============================================================================
struct CurveCase
{
    float kneeDb;
    float overDb; // input level above the threshold

    friend std::ostream& operator<< (std::ostream& out, const CurveCase& c)
    {
        return out << "knee " << c.kneeDb << " dB, " << c.overDb << " dB over";
    }
};

class StaticCurve : public ::testing::TestWithParam<CurveCase>
{
};

// Without look-ahead both smoothing coefficients are 1, so a steady level is reduced by the
// gain computer's value itself.
TEST_P (StaticCurve, SteadyLevelIsReducedByTheSoftKneeGainComputer)
{
    const auto& c = GetParam();
    Settings settings;
    settings.thresholdDb = -12.0f;
    settings.lookaheadMs = 0.0f;
    settings.kneeDb = c.kneeDb;
    auto processor = makeCompressor (settings);

    const auto threshold = (double) getParameter (*processor, "threshold");
    const auto knee = (double) getParameter (*processor, "knee");
    const auto amplitude = (float) std::pow (10.0, (threshold + c.overDb) / 20.0);

    // The detector starts at 0 dB and needs a few ms to come down to the level.
    processInBlocks (*processor, testsignals::constant (2, 9600, amplitude), settings.blockSize);
    const auto last = processInBlocks (*processor, testsignals::constant (2, settings.blockSize, amplitude), settings.blockSize);

    // The detector alternates between the level and the level less one sample's fall; the
    // deepest reduction of the block belongs to the level itself.
    const auto over = toDb (amplitude) - threshold;

    for (int channel = 0; channel < 2; ++channel)
    {
        auto quietest = 1.0f;

        for (int i = 0; i < last.getNumSamples(); ++i)
            quietest = std::min (quietest, std::abs (last.getSample (channel, i)));

        EXPECT_NEAR (toDb (amplitude) - toDb (quietest), kneeReduction (over, knee), 2.0e-3)
            << "knee " << knee << " dB, " << over << " dB over, channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P (BelowInsideAndAboveTheKnee,
                          StaticCurve,
                          ::testing::Values (CurveCase { 3.0f, -3.0f },
                                             CurveCase { 3.0f, -1.0f },
                                             CurveCase { 3.0f, 0.0f },
                                             CurveCase { 3.0f, 1.0f },
                                             CurveCase { 3.0f, 1.4f },
                                             CurveCase { 3.0f, 4.0f },
                                             CurveCase { 0.3f, -0.2f },
                                             CurveCase { 0.3f, 0.0f },
                                             CurveCase { 0.3f, 0.1f },
                                             CurveCase { 0.3f, 1.0f },
                                             CurveCase { 0.0f, -0.1f },
                                             CurveCase { 0.0f, 2.0f }));

//==============================================================================
struct StepCase
{
    double sampleRate;
    float lookaheadMs;

    friend std::ostream& operator<< (std::ostream& out, const StepCase& c)
    {
        return out << c.sampleRate << " Hz, look-ahead " << c.lookaheadMs << " ms";
    }
};

class StepResponse : public ::testing::TestWithParam<StepCase>
{
};

// A level step from far below to 6 dB above the threshold and back. Attack and release are
// one-pole smoothers of 1.3 x the look-ahead, so the remaining distance to the target shrinks
// by e for every time constant.
TEST_P (StepResponse, AttackAndReleaseHaveTheLookaheadsTimeConstants)
{
    const auto& c = GetParam();
    Settings settings;
    settings.sampleRate = c.sampleRate;
    settings.blockSize = 256;
    settings.thresholdDb = -12.0f;
    settings.lookaheadMs = c.lookaheadMs;
    auto processor = makeCompressor (settings);

    const auto threshold = (double) getParameter (*processor, "threshold");
    const auto lookahead = getParameter (*processor, "lookahead");
    const auto rate = c.sampleRate;
    const auto delay = (int) (((float) rate * 0.001f) * lookahead);
    const auto phase = (int) (0.3 * rate);
    const auto low = (float) std::pow (10.0, (threshold - 20.0) / 20.0);
    const auto high = (float) std::pow (10.0, (threshold + 6.0) / 20.0);

    auto input = testsignals::constant (2, 3 * phase, low);

    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (input.getWritePointer (channel, phase), high, phase);

    const auto output = processInBlocks (*processor, input, settings.blockSize);

    // The reduction computed at sample i lands on the input sample i - delay.
    auto reductionDb = [&] (int channel, int i)
    { return toDb (std::abs (input.getSample (channel, i - delay))) - toDb (std::abs (output.getSample (channel, i))); };

    const auto tauMs = attackAndReleaseMs (lookahead);
    const auto tauSamples = tauMs * 0.001 * rate;
    const auto peakFallPerSample = 650.0 / rate;

    for (int channel = 0; channel < 2; ++channel)
    {
        // Attack: the target is 6 dB, less half a sample's detector fall on average.
        const auto target = 6.0 - 0.5 * peakFallPerSample;
        const auto early = phase + (int) (0.5 * tauSamples);
        const auto late = phase + (int) (2.5 * tauSamples);
        const auto attackTau = (late - early) / std::log ((target - reductionDb (channel, early)) / (target - reductionDb (channel, late)));
        EXPECT_NEAR (attackTau / rate * 1000.0, tauMs, 0.01 * tauMs) << "attack, channel " << channel;

        // Release: once the detector has fallen below the knee (6.15 dB at 650 dB/s, under
        // 10 ms) the target is 0 and the reduction decays geometrically.
        const auto start = 2 * phase + (int) (0.015 * rate);
        const auto end = start + (int) (2.0 * tauSamples);
        const auto releaseTau = (end - start) / std::log (reductionDb (channel, start) / reductionDb (channel, end));
        EXPECT_NEAR (releaseTau / rate * 1000.0, tauMs, 0.01 * tauMs) << "release, channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndLookaheads,
                          StepResponse,
                          ::testing::Values (StepCase { 48000.0, 10.0f }, StepCase { 44100.0, 5.0f }, StepCase { 96000.0, 15.0f }));

//==============================================================================
class AutomaticThreshold : public ::testing::TestWithParam<bool>
{
};

// With the compressor on, the automatic threshold follows the peak detector, which starts at
// 0 dB: a quiet signal finds the offset at 0 dB falling by 0.5 dB per second, not at its own
// level. A louder burst lifts it at once, and it falls at the same rate at either processing rate.
TEST_P (AutomaticThreshold, FollowsThePeakDetectorRisesAtOnceAndFallsHalfADecibelPerSecond)
{
    Settings settings;
    settings.thresholdDb = -3.0f;
    settings.oversampling = GetParam();
    settings.clipper = true;
    settings.autoThreshold = true;
    auto processor = makeCompressor (settings);
    auto& engine = processor->limiter;
    const auto threshold = getParameter (*processor, "threshold");

    constexpr double rate = 48000.0;
    const auto quiet = [] (int numSamples)
    { return testsignals::sine (2, numSamples, rate, 100.0, 0.1f); };

    processInBlocks (*processor, quiet (48000), settings.blockSize);

    // The first sample is silent: the detector has already fallen by one sample's 650 dB/s.
    const auto start = -650.0f / (float) (rate * (settings.oversampling ? 2 : 1));

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_NEAR (engine.autoThresholdOffsetDb[channel].load(), start - 0.5f, 0.002f) << "channel " << channel;
        EXPECT_NEAR (engine.smoothedThresholdDb[channel].load(), threshold + start - 0.5f, 0.002f) << "channel " << channel;
    }

    // A tenth of a second peaking at +6.02 dBFS.
    processInBlocks (*processor, testsignals::sine (2, 4800, rate, 100.0, 2.0f), settings.blockSize);
    float afterBurst[2];

    for (int channel = 0; channel < 2; ++channel)
    {
        afterBurst[channel] = engine.autoThresholdOffsetDb[channel].load();
        EXPECT_NEAR (afterBurst[channel], 6.0206f, 0.01f) << "channel " << channel;
    }

    processInBlocks (*processor, quiet (96000), settings.blockSize);

    for (int channel = 0; channel < 2; ++channel)
    {
        // Tens of thousands of single-precision steps of a few ulps each round to about 1 % more.
        EXPECT_NEAR (engine.autoThresholdOffsetDb[channel].load(), afterBurst[channel] - 1.0f, 0.02f) << "2 s of fall, channel " << channel;
        EXPECT_NEAR (engine.smoothedThresholdDb[channel].load(), threshold + afterBurst[channel] - 1.0f, 0.02f) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P (WithAndWithoutOversampling, AutomaticThreshold, ::testing::Bool());
