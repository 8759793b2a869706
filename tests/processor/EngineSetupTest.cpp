// What updateParameters hands to the engine, against the values derived from the parameters:
// knee, clipper table, detector falls, look-ahead, attack and release.

#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

using namespace processortest;

namespace
{
/** The clipper's transfer curve for softness k, from its definition. */
double softClipCurve (double x, double k)
{
    const auto a = std::abs (x);
    double magnitude;

    if (a <= 1.0 - k)
        magnitude = a;
    else if (a >= 1.0 + k)
        magnitude = 1.0;
    else
        magnitude = a - (a - 1.0 + k) * (a - 1.0 + k) / (4.0 * k);

    return x >= 0.0 ? magnitude : -magnitude;
}

/** A one-pole coefficient of a time in ms at a rate; 1 below 0.01 ms. */
double coefficient (double ms, double rate)
{
    return ms < 0.01 ? 1.0 : 1.0 - std::exp (-1.0 / (ms * 0.001 * rate));
}

/** Whether value lies within a relative tolerance of expected. */
::testing::AssertionResult nearRelative (double value, double expected, double tolerance)
{
    if (std::abs (value - expected) <= tolerance * std::abs (expected))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << value << " where " << expected << " was expected";
}

struct SetupCase
{
    double sampleRate;
    float lookaheadMs;
    float kneeDb;
    float clipPercent;
    bool oversampling;

    friend std::ostream& operator<< (std::ostream& out, const SetupCase& c)
    {
        return out << c.sampleRate << " Hz, look-ahead " << c.lookaheadMs << " ms, knee " << c.kneeDb << " dB, clipper "
                   << c.clipPercent << " %, oversampling " << c.oversampling;
    }
};

class EngineSetup : public ::testing::TestWithParam<SetupCase>
{
protected:
    void SetUp() override
    {
        const auto& c = GetParam();
        setParameter (processor, "lookahead", c.lookaheadMs);
        setParameter (processor, "knee", c.kneeDb);
        setParameter (processor, "clipsoft", c.clipPercent);
        setParameter (processor, "oversamp", c.oversampling ? 1.0f : 0.0f);
        processor.prepareToPlay (c.sampleRate, 512);

        // The first block reads the parameters once more.
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
    }

    /** Every field that updateParameters derives, against its derivation from the parameters. */
    void expectDerivedFields()
    {
        const auto& c = GetParam();
        const auto& engine = processor.limiter;
        const auto lookahead = getParameter (processor, "lookahead");
        const auto knee = getParameter (processor, "knee");
        const auto softness = (double) getParameter (processor, "clipsoft") * 0.0025;
        const auto processingRate = c.sampleRate * (c.oversampling ? 2.0 : 1.0);

        EXPECT_EQ (engine.oversamplingFactor.load(), c.oversampling ? 2 : 1);
        EXPECT_FLOAT_EQ (engine.attackFactor.load(), 1.3f);
        EXPECT_FLOAT_EQ (engine.lookaheadMs.load(), lookahead);
        EXPECT_EQ (engine.lookaheadSamples.load(), (int) (((float) c.sampleRate * 0.001f) * lookahead));

        // Attack and release both take 1.3 x the look-ahead, at the processing rate. A coefficient
        // is 1 - exp (...) in single precision, good to a few units in the last place of 1.
        constexpr auto coefficientTolerance = 2.5e-7;
        EXPECT_TRUE (nearRelative (engine.releaseMs.load(), 1.3 * lookahead, 1.0e-6));
        EXPECT_NEAR (engine.attackCoeff.load(), coefficient (1.3 * lookahead, processingRate), coefficientTolerance) << "attack";
        EXPECT_NEAR (engine.releaseCoeff.load(), coefficient (1.3 * lookahead, processingRate), coefficientTolerance) << "release";
        EXPECT_NEAR (engine.thresholdSmoothing.load(), coefficient (2.0, processingRate), coefficientTolerance) << "threshold smoothing";

        // The detectors fall by 650 and 0.5 dB per second, counted per base-rate sample.
        EXPECT_TRUE (nearRelative (engine.peakDecayPerSample.load(), 650.0 / c.sampleRate, 1.0e-6)) << "peak fall";
        EXPECT_TRUE (nearRelative (engine.autoThresholdDecayPerSample.load(), 0.5 / c.sampleRate, 1.0e-6)) << "automatic threshold fall";

        EXPECT_FLOAT_EQ (engine.kneeDb.load(), std::max (knee, 0.01f));
        EXPECT_FLOAT_EQ (engine.halfKneeDb.load(), std::max (knee, 0.01f) * 0.5f);

        for (int i = 0; i < LimiterEngine::tableSize; ++i)
        {
            const auto x = -2.0 + 0.0005 * i;
            ASSERT_NEAR (engine.softClipTable[(size_t) i].load(), softClipCurve (x, softness), 2.0e-6) << "table entry " << i << ", softness " << softness;
        }
    }

    TavimoLimiterAudioProcessor processor;
};
} // namespace

TEST_P (EngineSetup, FieldsFollowFromTheParametersAfterPreparation)
{
    expectDerivedFields();
}

// updateParameters alone puts everything back, whatever the engine held before.
TEST_P (EngineSetup, UpdateParametersDerivesEveryFieldAgain)
{
    auto& engine = processor.limiter;
    engine.attackFactor = 1.0f;
    engine.setLookahead (2.0f);
    engine.setRelease (99.0f);
    engine.setKnee (9.0f);
    engine.setClipSoftness (0.2f);
    engine.setPeakDecay (1.0f);

    processor.updateParameters();
    expectDerivedFields();
}

INSTANTIATE_TEST_SUITE_P (Parameters,
                          EngineSetup,
                          ::testing::Values (SetupCase { 48000.0, 10.0f, 0.3f, 30.0f, true },
                                             SetupCase { 44100.0, 5.0f, 3.0f, 100.0f, false },
                                             SetupCase { 96000.0, 15.0f, 0.0f, 0.0f, true },
                                             SetupCase { 192000.0, 0.0f, 1.5f, 50.0f, false },
                                             SetupCase { 44100.0, 2.5f, 0.01f, 7.0f, true }));
