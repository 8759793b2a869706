// The engine's two make-up gain trackers, as the engine prepares them: how fast they settle on
// a stage's steady loss, and the bounds they keep.
//
// With a steady loss L both RMS meters fill alike, so the remaining gap g = L - makeup obeys
// dg/dt = -r tanh (g / (3 s x r)), with the speed cap r = 0.2 dB/s while g <= 1.5 dB and
// 1.0 dB/s above. Its solution is sinh (g / (3 s x r)) = sinh (g0 / (3 s x r)) exp (-t / 3 s).

#include "LimiterEngine.h"
#include "helpers/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace
{
constexpr double smoothingSeconds = 3.0;
constexpr double slowCap = 0.2; // dB per second
constexpr double fastCap = 1.0; // five times the slow cap, while the gap exceeds 1.5 dB
constexpr double fastGap = 1.5;

/** The make-up t seconds after a steady loss set in, from the closed form above, within [minimum, maximum]. */
double settledMakeup (double lossDb, double t, double minimumDb, double maximumDb)
{
    auto gap = lossDb;
    auto remaining = t;
    const auto fastScale = smoothingSeconds * fastCap;
    const auto slowScale = smoothingSeconds * slowCap;

    if (gap > fastGap)
    {
        const auto fastEnd = smoothingSeconds * std::log (std::sinh (gap / fastScale) / std::sinh (fastGap / fastScale));

        if (remaining < fastEnd)
            return std::clamp (lossDb - fastScale * std::asinh (std::sinh (gap / fastScale) * std::exp (-remaining / smoothingSeconds)), minimumDb, maximumDb);

        gap = fastGap;
        remaining -= fastEnd;
    }

    return std::clamp (lossDb - slowScale * std::asinh (std::sinh (gap / slowScale) * std::exp (-remaining / smoothingSeconds)), minimumDb, maximumDb);
}

void configure (LimiterEngine& engine, double sampleRate, int blockSize, float thresholdDb, int oversampling, int compressor, int clipper)
{
    engine.prepare (sampleRate, 2, blockSize);
    engine.setThreshold (thresholdDb);
    engine.attackFactor = 1.3f;
    engine.setLookahead (0.0f); // no delay: the stage's input and output meters see the same moments
    engine.setRelease (0.0f);
    engine.setClipSoftness (0.0f);
    engine.setKnee (0.3f);
    engine.setPeakDecay (650.0f);
    engine.oversamplingOn = oversampling;
    engine.updateOversampling();
    engine.compressorOn = compressor;
    engine.clipperOn = clipper;
}

/** Runs a steady signal of the given length through the engine in blocks; returns the last block's output. */
juce::AudioBuffer<float> run (LimiterEngine& engine, float value, int numSamples, int blockSize)
{
    juce::AudioBuffer<float> block;

    testsignals::forEachBlock (numSamples,
                               blockSize,
                               [&] (int, int length)
                               {
                                   block = testsignals::constant (2, length, value);
                                   engine.process (block, length);
                               });

    return block;
}

enum class Stage
{
    compressor,
    clipper
};

struct SettlingCase
{
    Stage stage;
    int oversampling;
    float thresholdDb; // a full-scale DC input loses about this much in the stage

    friend std::ostream& operator<< (std::ostream& out, const SettlingCase& c)
    {
        return out << (c.stage == Stage::compressor ? "compressor" : "clipper") << ", oversampling " << c.oversampling << ", threshold "
                   << c.thresholdDb << " dB";
    }
};

class MakeupSettling : public ::testing::TestWithParam<SettlingCase>
{
};
} // namespace

TEST_P (MakeupSettling, FollowsTheStagesLossWithThreeSecondsAndTheSpeedCap)
{
    const auto& c = GetParam();
    constexpr double rate = 8000.0;
    constexpr int blockSize = 40;
    const auto compressor = c.stage == Stage::compressor;

    LimiterEngine engine;
    configure (engine, rate, blockSize, c.thresholdDb, c.oversampling, compressor ? 1 : 0, compressor ? 0 : 1);

    const auto& tracker = compressor ? engine.compTracker : engine.clipTracker;
    const auto& other = compressor ? engine.clipTracker : engine.compTracker;
    const auto minimumDb = compressor ? 0.0 : -12.0;

    double elapsed = 0.0;
    double lossDb = 0.0;

    for (const auto t : { 1.0, 3.0, 6.0, 10.0, 16.0 })
    {
        const auto numSamples = (int) std::lround ((t - elapsed) * rate);
        const auto last = run (engine, 1.0f, numSamples, blockSize);
        elapsed = t;

        // The loss the stage takes from the steady input, measured on its output.
        if (lossDb == 0.0)
            lossDb = -20.0 * std::log10 ((double) last.getRMSLevel (0, 0, last.getNumSamples()));

        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_NEAR (tracker.makeupDb[(size_t) channel], settledMakeup (lossDb, t, minimumDb, 12.0), 0.005)
                << "after " << t << " s of a " << lossDb << " dB loss, channel " << channel;
            EXPECT_EQ (other.makeupDb[(size_t) channel], 0.0f) << "the switched-off stage's tracker holds";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (StagesAndLosses,
                          MakeupSettling,
                          ::testing::Values (SettlingCase { Stage::clipper, 0, -6.0f },
                                             SettlingCase { Stage::clipper, 1, -6.0f },
                                             SettlingCase { Stage::clipper, 0, -1.0f },
                                             SettlingCase { Stage::clipper, 0, -18.0f },
                                             SettlingCase { Stage::compressor, 0, -6.0f },
                                             SettlingCase { Stage::compressor, 1, -3.0f },
                                             SettlingCase { Stage::compressor, 0, -18.0f }));

//==============================================================================
// Wherever a make-up stands, the next update brings it inside its tracker's bounds:
// 0 to 12 dB around the compressor, -12 to 12 dB around the clipper.
TEST (MakeupBounds, EachTrackerKeepsItsOwnRange)
{
    struct Case
    {
        float startDb;
        float compressorDb;
        float clipperDb;
    };

    for (const auto& c : { Case { -20.0f, 0.0f, -12.0f }, Case { 30.0f, 12.0f, 12.0f } })
    {
        LimiterEngine engine;
        configure (engine, 8000.0, 40, -0.5f, 0, 1, 1);

        // A quiet signal that neither stage changes.
        run (engine, 0.1f, 4000, 40);

        for (auto* tracker : { &engine.compTracker, &engine.clipTracker })
            std::fill (tracker->makeupDb.begin(), tracker->makeupDb.end(), c.startDb);

        run (engine, 0.1f, 40, 40);

        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ (engine.compTracker.makeupDb[(size_t) channel], c.compressorDb) << "from " << c.startDb << " dB, channel " << channel;
            EXPECT_EQ (engine.clipTracker.makeupDb[(size_t) channel], c.clipperDb) << "from " << c.startDb << " dB, channel " << channel;
        }
    }
}
