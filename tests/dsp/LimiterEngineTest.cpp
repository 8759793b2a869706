/*
 * Drives a LimiterEngine from outside and compares its samples and its internal levels with values
 * worked out by hand or by a second engine. Most tests fill an EngineSettings, hand it to
 * configure, push a synthetic signal through run and then inspect the output with samplesMatch,
 * maxAbs, allFinite or loudestSample. The engine keeps detector, filter and delay state between
 * process calls, so consecutive run calls on one engine continue a single stream, and tests that
 * need a known start build a new engine. Setter and oversampling tests skip configure and read the
 * published coefficients directly.
 */
#include "LimiterEngine.h"
#include "helpers/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
/** An engine set up the way the processor does it, with the parameters' defaults. */
struct EngineSettings
{
    double sampleRate = 48000.0;
    int numChannels = 2;
    int blockSize = 512;
    float thresholdDb = -0.5f;
    // At the default 48 kHz this makes 480 samples of delay, a figure several tests rely on
    // through lookaheadSamples.
    float lookaheadMs = 10.0f;
    float kneeDb = 0.3f;
    // The share of the clip level that is rounded off: with 0.075 the clipper stays linear up to
    // 0.925 of the threshold level, and 0 means a hard clip.
    float clipSoftness = 0.075f;
    int oversampling = 0;
    int compressor = 1;
    int clipper = 1;
    int autoThreshold = 0;
};

// The order matters. prepare supplies the sample rate from which the coefficients are derived,
// attackFactor has to be in place before setLookahead computes the attack, and setLookahead
// overwrites the release with the look-ahead time, so setRelease has to follow it.
void configure (LimiterEngine& engine, const EngineSettings& s)
{
    engine.prepare (s.sampleRate, s.numChannels, s.blockSize);
    engine.setThreshold (s.thresholdDb);
    engine.attackFactor = 1.3f;
    engine.setLookahead (s.lookaheadMs);
    // Reads the look-ahead back from the engine, so 10 ms gives a 13 ms release.
    engine.setRelease (engine.lookaheadMs * 1.3f);
    engine.setClipSoftness (s.clipSoftness);
    engine.setKnee (s.kneeDb);
    engine.setPeakDecay (650.0f);
    engine.oversamplingOn = s.oversampling;
    // A rebuild puts the release back to the look-ahead time, so the 1.3 factor set above lasts
    // only as long as no rebuild takes place.
    engine.updateOversampling();
    engine.autoThresholdOn = s.autoThreshold;
    engine.compressorOn = s.compressor;
    engine.clipperOn = s.clipper;
}

/** Runs the whole signal through the engine in blocks of blockLength (the last one shorter). */
juce::AudioBuffer<float> run (LimiterEngine& engine, const juce::AudioBuffer<float>& input, int blockLength)
{
    // blockLength must be positive or the loop never advances. It may exceed the block size given
    // to prepare, and one test depends on that.
    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    juce::AudioBuffer<float> block;

    for (int start = 0; start < input.getNumSamples(); start += blockLength)
    {
        // For 4800 samples in blocks of 512 this yields nine full blocks and a last one of 192.
        const auto length = std::min (blockLength, input.getNumSamples() - start);
        // The last argument lets a shorter block reuse the memory already allocated. The contents
        // are then unspecified, which is harmless because every channel is copied in next.
        block.setSize (input.getNumChannels(), length, false, false, true);

        for (int c = 0; c < input.getNumChannels(); ++c)
            block.copyFrom (c, 0, input, c, start, length);

        // process works in place, so the input has to be copied into block before the call and the
        // result copied out after it.
        engine.process (block, length);

        for (int c = 0; c < input.getNumChannels(); ++c)
            output.copyFrom (c, start, block, c, 0, length);
    }

    return output;
}

juce::AudioBuffer<float> noise (int numChannels, int numSamples, float amplitude, int seed = 8392829)
{
    // A fixed seed makes every call with the same arguments return the same samples, so two
    // engines can be fed identical noise. Channels are filled one after the other from a single
    // generator and therefore differ from each other.
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

float maxAbs (const juce::AudioBuffer<float>& buffer, int start = 0)
{
    // start must lie within the buffer; tests pass a later start to leave out the settling phase.
    auto peak = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max (peak, buffer.getMagnitude (c, start, buffer.getNumSamples() - start));

    return peak;
}

bool allFinite (const juce::AudioBuffer<float>& buffer, int start = 0)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = start; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}

int loudestSample (const juce::AudioBuffer<float>& buffer, int channel)
{
    // The strict comparison keeps the earliest of equally loud samples, and a silent channel gives
    // 0.
    int loudest = 0;

    for (int i = 1; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, loudest)))
            loudest = i;

    return loudest;
}

/** Whether actual[c][i] equals expected[c][i - delay] within tolerance for every channel and
    every i from start on; names the first sample that does not. */
::testing::AssertionResult samplesMatch (const juce::AudioBuffer<float>& actual,
                                         const juce::AudioBuffer<float>& expected,
                                         float tolerance,
                                         int start = 0,
                                         int delay = 0)
{
    for (int c = 0; c < actual.getNumChannels(); ++c)
    {
        for (int i = start; i < actual.getNumSamples(); ++i)
        {
            const auto a = actual.getSample (c, i);
            // start must be at least delay, otherwise this index goes negative.
            const auto e = expected.getSample (c, i - delay);

            // Written as a negated <= so that a NaN on either side fails: every comparison with
            // NaN is false, and the negation turns that into a mismatch. With tolerance 0 the
            // samples must be equal.
            if (! (std::abs (a - e) <= tolerance))
                return ::testing::AssertionFailure() << "channel " << c << " sample " << i << ": " << a << " where " << e << " was expected";
        }
    }

    return ::testing::AssertionSuccess();
}

// Step size of a one-pole smoother that covers about 63 % of the way to its target in the given
// time. For example, 10 ms at 44100 Hz are 441 samples, giving 1 - exp(-1/441), about 0.002265.
double referenceCoefficient (double ms, double rate)
{
    return 1.0 - std::exp (-1.0 / (ms * 0.001 * rate));
}
} // namespace

//==============================================================================
TEST (LimiterEngineSetters, LookaheadSamplesAndCoefficients)
{
    struct Case
    {
        double rate;
        float ms;
        int expectedSamples;
    };

    // 5 ms at 44100 Hz are 220.5 samples, so the expected 220 pins down that the half sample is
    // not rounded up.
    for (const auto& c : { Case { 44100.0, 10.0f, 441 }, Case { 44100.0, 5.0f, 220 }, Case { 48000.0, 15.0f, 720 }, Case { 96000.0, 0.0f, 0 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.ms) + " ms");
        LimiterEngine engine;
        engine.prepare (c.rate, 2, 512);
        // attackFactor keeps its initial value here, and the attack is expected to use the bare
        // look-ahead time, so that initial value has to act as 1.
        engine.setLookahead (c.ms);

        EXPECT_EQ (engine.lookaheadSamples.load(), c.expectedSamples);
        // Setting the look-ahead also sets the release to the same time, which is why a different
        // release must be set afterwards.
        EXPECT_EQ (engine.releaseMs.load(), c.ms);

        if (c.ms <= 0.0f)
        {
            // A zero time has to give exactly 1, meaning the smoother reaches its target in a
            // single step.
            EXPECT_EQ (engine.attackCoeff.load(), 1.0f);
            EXPECT_EQ (engine.releaseCoeff.load(), 1.0f);
        }
        else
        {
            EXPECT_NEAR (engine.attackCoeff.load(), referenceCoefficient (c.ms, c.rate), 1.0e-6);
            EXPECT_NEAR (engine.releaseCoeff.load(), referenceCoefficient (c.ms, c.rate), 1.0e-6);
        }
    }
}

TEST (LimiterEngineSetters, KneeReleaseAndPeakDecay)
{
    LimiterEngine engine;
    engine.prepare (48000.0, 2, 512);

    struct KneeCase
    {
        float in, knee, half;
    };

    // Anything below 0.01 dB, zero and negative values included, becomes 0.01, and so does NaN.
    // halfKneeDb must follow in the same call, since it is a stored copy and not computed on
    // reading.
    for (const auto& k : { KneeCase { 0.0f, 0.01f, 0.005f }, KneeCase { 0.3f, 0.3f, 0.15f }, KneeCase { -1.0f, 0.01f, 0.005f }, KneeCase { std::numeric_limits<float>::quiet_NaN(), 0.01f, 0.005f } })
    {
        engine.setKnee (k.in);
        EXPECT_EQ (engine.kneeDb.load(), k.knee) << "knee " << k.in;
        EXPECT_EQ (engine.halfKneeDb.load(), k.half) << "knee " << k.in;
    }

    // 0.005 ms is only 0.24 samples at 48 kHz. The exponential formula would give about 0.985, so
    // an exact 1 shows that very short times take a separate path.
    engine.setRelease (0.005f);
    EXPECT_EQ (engine.releaseCoeff.load(), 1.0f);
    engine.setRelease (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (engine.releaseCoeff.load(), 1.0f);
    engine.setRelease (13.0f);
    EXPECT_NEAR (engine.releaseCoeff.load(), referenceCoefficient (13.0, 48000.0), 1.0e-6);

    engine.setPeakDecay (650.0f);
    EXPECT_NEAR (engine.peakDecayPerSample.load(), 0.013542f, 1.0e-6f);
    // This rate is fixed at 0.5 dB per second and does not follow the 650 dB per second passed to
    // setPeakDecay.
    EXPECT_NEAR (engine.autoThresholdDecayPerSample.load(), 0.5f / 48000.0f, 1.0e-9f);
}

TEST (LimiterEngineOversampling, RebuildsOnlyWhenTheStateChanges)
{
    LimiterEngine engine;
    engine.prepare (44100.0, 2, 256);
    engine.attackFactor = 1.3f;
    engine.setLookahead (10.0f);
    engine.updateOversampling();

    EXPECT_EQ (engine.oversamplingFactor.load(), 1);
    EXPECT_EQ (engine.oversamplingLatency.load(), 0.0f);
    // The threshold smoothing has a 2 ms time constant measured at the rate the engine runs
    // internally, so it has to be recomputed for 88200 Hz once oversampling is on.
    EXPECT_NEAR (engine.thresholdSmoothing.load(), referenceCoefficient (2.0, 44100.0), 1.0e-6);

    // Kept for its address only. It must not be dereferenced, and it loses its meaning at the
    // rebuild further down.
    const auto* firstBuild = engine.oversampler.get();
    // 13 ms serves as a marker: a rebuild would put the release back to 10 ms, so finding 13
    // afterwards confirms the pointer comparison by a second route.
    engine.setRelease (13.0f);
    engine.updateOversampling();
    EXPECT_EQ (engine.oversampler.get(), firstBuild) << "same state must not rebuild";
    EXPECT_EQ (engine.releaseMs.load(), 13.0f);

    engine.oversamplingOn = 1;
    engine.updateOversampling();
    EXPECT_EQ (engine.oversamplingFactor.load(), 2);
    EXPECT_GT (engine.oversamplingLatency.load(), 0.0f);
    EXPECT_EQ (engine.releaseMs.load(), 10.0f) << "a rebuild resets the release to the look-ahead";
    EXPECT_EQ (engine.lookaheadSamples.load(), 441) << "look-ahead stays in base-rate samples";
    EXPECT_NEAR (engine.thresholdSmoothing.load(), referenceCoefficient (2.0, 88200.0), 1.0e-6);
    // The attack is the look-ahead times attackFactor, 10 x 1.3 = 13 ms, whereas the release just
    // below is back at the plain 10 ms.
    EXPECT_NEAR (engine.attackCoeff.load(), referenceCoefficient (13.0, 88200.0), 1.0e-6);
    EXPECT_NEAR (engine.releaseCoeff.load(), referenceCoefficient (10.0, 88200.0), 1.0e-6);
}

//==============================================================================
TEST (LimiterEngineProcess, BothStagesOffIsTheIdentityAndStillTracksTheThreshold)
{
    LimiterEngine engine;
    EngineSettings settings;
    settings.compressor = 0;
    settings.clipper = 0;
    settings.thresholdDb = -6.0f;
    configure (engine, settings);

    const auto input = noise (2, 4800, 2.0f);
    const auto output = run (engine, input, 512);

    // The settings still hold a 10 ms look-ahead, yet no delay is allowed for: with the compressor
    // off the signal is not delayed. Tolerance 0 also rules out any gain stage that merely
    // multiplies by nearly 1.
    EXPECT_TRUE (samplesMatch (output, input, 0.0f));

    // 100 ms of a 2 ms smoothing: the smoothed threshold has arrived.
    EXPECT_NEAR (engine.smoothedThresholdDb[0].load(), -6.0f, 1.0e-3f);
    EXPECT_NEAR (engine.smoothedThresholdDb[1].load(), -6.0f, 1.0e-3f);
}

TEST (LimiterEngineProcess, AQuietSignalIsDelayedByExactlyTheLookahead)
{
    struct Case
    {
        float lookaheadMs;
        int delay;
    };

    for (const auto& c : { Case { 10.0f, 480 }, Case { 2.5f, 120 }, Case { 0.0f, 0 } })
    {
        SCOPED_TRACE (juce::String (c.lookaheadMs) + " ms");
        LimiterEngine engine;
        EngineSettings settings;
        // The clipper goes off below so that only the compressor's path, with its delay, shapes
        // the output.
        settings.lookaheadMs = c.lookaheadMs;
        settings.clipper = 0;
        configure (engine, settings);

        // The peak detector starts at 0 dB: let it fall to the signal and the reduction release.
        const auto input = testsignals::sine (2, 48000, 48000.0, 997.0, 0.05f);
        const auto output = run (engine, input, 512);

        // The sine peaks at -26 dB, so the detector needs about 26/650 = 0.04 s to fall from 0 dB.
        // Comparison starts at 0.5 s, over thirty release times later, when the remaining
        // reduction is too small to alter a float. It also starts well after the largest delay, as
        // samplesMatch requires.
        EXPECT_TRUE (samplesMatch (output, input, 0.0f, 24000, c.delay));
    }
}

TEST (LimiterEngineProcess, WithoutLookaheadTheReductionActsWithinTheSameSample)
{
    LimiterEngine engine;
    EngineSettings settings;
    // Zero look-ahead makes the attack coefficient 1, so the reduction is complete on the sample
    // that causes it. Any longer attack would let part of the impulse through.
    settings.lookaheadMs = 0.0f;
    settings.thresholdDb = 0.0f;
    // setKnee raises this to 0.01 dB, which does not matter for a peak 6 dB above the threshold.
    settings.kneeDb = 0.0f;
    settings.clipper = 0;
    configure (engine, settings);

    auto input = testsignals::constant (2, 4800, 0.0f);
    input.setSample (0, 4000, 2.0f);
    const auto output = run (engine, input, 512);

    // 2.0 is 6.02 dB over a 0 dB threshold, with an unlimited ratio: it leaves at 1.0.
    EXPECT_NEAR (output.getSample (0, 4000), 1.0f, 1.0e-3f);
    // The second channel was silent and has to stay exactly so; nothing of the impulse may leak
    // across.
    EXPECT_EQ (output.getSample (1, 4000), 0.0f);
}

TEST (LimiterEngineProcess, ClipperHoldsEverySampleAtTheThresholdLevel)
{
    struct Case
    {
        float thresholdDb;
        float softness;
        int oversampling;
    };

    for (const auto& c : { Case { -6.0f, 0.0f, 0 }, Case { -0.5f, 0.075f, 0 }, Case { -12.0f, 0.25f, 0 } })
    {
        SCOPED_TRACE ("threshold " + juce::String (c.thresholdDb) + " softness " + juce::String (c.softness));
        LimiterEngine engine;
        EngineSettings settings;
        settings.compressor = 0;
        settings.thresholdDb = c.thresholdDb;
        settings.clipSoftness = c.softness;
        configure (engine, settings);

        const auto input = noise (2, 9600, 4.0f);
        const auto output = run (engine, input, 512);
        const auto ceiling = std::pow (10.0f, c.thresholdDb / 20.0f);

        // Measured from the very first sample, with no settling time left out, so the ceiling has
        // to hold at once. The small factor covers float rounding only.
        EXPECT_LE (maxAbs (output), ceiling * (1.0f + 1.0e-5f));
        // The lower bound shows that the clipper reaches its ceiling, also with a soft curve; an
        // output that was merely turned down would pass the check above.
        EXPECT_GT (maxAbs (output), ceiling * 0.99f);
    }

    // Hard clip at -6 dB: 1.0 leaves at 10^(-6/20).
    LimiterEngine engine;
    EngineSettings settings;
    settings.compressor = 0;
    settings.thresholdDb = -6.0f;
    settings.clipSoftness = 0.0f;
    configure (engine, settings);

    // 16 samples are a third of a millisecond. A clip level gliding from 0 dB with the 2 ms
    // smoothing would be at only about -0.9 dB by then, so the expected 0.5012 requires the
    // clipper to use the full -6 dB at once.
    auto buffer = testsignals::constant (2, 16, 1.0f);
    engine.process (buffer, 16);
    EXPECT_NEAR (buffer.getSample (0, 15), 0.5012f, 1.0e-4f);
}

TEST (LimiterEngineProcess, ClipperPassesTheLinearRegionUnchanged)
{
    for (const auto k : { 0.0f, 0.075f, 0.25f })
    {
        SCOPED_TRACE ("softness " + juce::String (k));
        LimiterEngine engine;
        EngineSettings settings;
        settings.compressor = 0;
        settings.thresholdDb = 0.0f;
        settings.clipSoftness = k;
        configure (engine, settings);

        // The threshold level is 1.0 here, so 1 - k is where the curve starts to bend; for k =
        // 0.25 the noise stays within 0.75. The comparison below allows a few rounding steps, as
        // the samples still pass through the clipper's arithmetic.
        const auto input = noise (2, 4096, 1.0f - k);
        const auto output = run (engine, input, 512);

        EXPECT_TRUE (samplesMatch (output, input, 2.0e-6f));
    }
}

TEST (LimiterEngineProcess, LoudInputLeavesBelowTheThresholdLevel)
{
    for (const auto os : { 0, 1 })
    {
        SCOPED_TRACE (os != 0 ? "oversampled" : "base rate");
        LimiterEngine engine;
        EngineSettings settings;
        settings.oversampling = os;
        configure (engine, settings);

        auto input = testsignals::sine (2, 48000, 48000.0, 440.0, 4.0f);
        // Noise goes on the first channel only, so the two channels differ and the first can reach
        // an amplitude of 5, about 14 dB.
        input.addFrom (0, 0, noise (1, 48000, 1.0f), 0, 0, 48000);
        const auto output = run (engine, input, 512);

        EXPECT_TRUE (allFinite (output));
        // The clipper sits at the threshold; the oversampler's filters may overshoot it a little.
        EXPECT_LE (maxAbs (output, 4800), std::pow (10.0f, -0.5f / 20.0f) * (os != 0 ? 1.1f : 1.0f + 1.0e-5f));
    }
}

TEST (LimiterEngineProcess, SplittingTheSignalIntoBlocksChangesNothing)
{
    for (const auto os : { 0, 1 })
    {
        SCOPED_TRACE (os != 0 ? "oversampled" : "base rate");
        const auto input = noise (2, 6000, 3.0f);
        juce::AudioBuffer<float> reference;

        // The first length provides the reference for the others. Blocks of 1, 97 and 300 put the
        // boundaries in different places, so any state not carried across a boundary shows up as a
        // difference.
        for (const auto blockLength : { 512, 1, 97, 300 })
        {
            SCOPED_TRACE ("blocks of " + juce::String (blockLength));
            LimiterEngine engine;
            EngineSettings settings;
            settings.oversampling = os;
            // Switched on so that the slow threshold detector is among the state that has to
            // survive block boundaries.
            settings.autoThreshold = 1;
            configure (engine, settings);
            const auto output = run (engine, input, blockLength);

            // An empty reference marks the first pass, which has nothing to be compared with yet.
            if (reference.getNumSamples() == 0)
            {
                reference = output;
                continue;
            }

            EXPECT_TRUE (samplesMatch (output, reference, 0.0f));
        }
    }
}

TEST (LimiterEngineProcess, OversamplingKeepsTheDetectorsTimingInSeconds)
{
    float peakAfter[2] {}, autoAfter[2] {};
    int delayOf[2] {};

    // os doubles as the index into the arrays above, so 0 is the base rate and 1 the oversampled
    // run.
    for (const auto os : { 0, 1 })
    {
        LimiterEngine engine;
        EngineSettings settings;
        settings.oversampling = os;
        settings.clipper = 0;
        settings.autoThreshold = 1;
        configure (engine, settings);

        // A 1 s sine burst peaking at +6 dBFS lifts both detectors; then 0.5 s of silence.
        // (A sine, not a step: the oversampler's filters would ring on a step.)
        auto input = testsignals::constant (2, 72000, 0.0f);
        input.copyFrom (0, 0, testsignals::sine (1, 48000, 48000.0, 100.0, 2.0f), 0, 0, 48000);
        // The burst and the impulse go through the same engine in this order: the detectors are
        // read before the second run changes them, and the impulse has a further half second to
        // let the reduction release.
        run (engine, input, 480);
        peakAfter[os] = engine.peakLevelDb[0];
        autoAfter[os] = engine.autoThresholdOffsetDb[0].load();

        // Then, once everything has settled, the delay of a small impulse.
        auto impulse = testsignals::constant (2, 48000, 0.0f);
        // At -60 dB the impulse lies far below the threshold, so it passes at unity gain and only
        // its position changes.
        impulse.setSample (0, 24000, 0.001f);
        const auto output = run (engine, impulse, 480);
        delayOf[os] = loudestSample (output, 0) - 24000;

        if (os == 1)
        {
            // The filters' latency need not be a whole number of samples, while the loudest output
            // sample sits on the grid, hence a tolerance of one sample.
            EXPECT_NEAR ((float) delayOf[os], (float) engine.lookaheadSamples.load() + engine.oversamplingLatency.load(), 1.0f);
        }
        else
        {
            EXPECT_EQ (delayOf[os], engine.lookaheadSamples.load());
        }
    }

    // 650 dB/s from +6 dB reaches the floor well within 0.5 s, at either rate.
    EXPECT_EQ (peakAfter[0], -200.0f);
    EXPECT_EQ (peakAfter[1], -200.0f);
    // 0.5 dB/s over 0.5 s: 6.02 - 0.25.
    EXPECT_NEAR (autoAfter[0], 6.02f - 0.25f, 0.02f);
    EXPECT_NEAR (autoAfter[1], autoAfter[0], 0.02f);
}

TEST (LimiterEngineProcess, AutomaticThresholdFollowsAndFalls)
{
    struct Case
    {
        int compressor;
        float burst;
        float expectedDb; // the detector right after the burst
    };

    // With the compressor on, the detector follows the peak detector, which starts at 0 dB;
    // without it, the sample level itself, from the floor.
    for (const auto& c : { Case { 1, 2.0f, 6.0206f }, Case { 0, 2.0f, 6.0206f }, Case { 0, 0.25f, -12.0412f } })
    {
        SCOPED_TRACE ("compressor " + juce::String (c.compressor) + ", burst " + juce::String (c.burst));
        LimiterEngine engine;
        EngineSettings settings;
        settings.compressor = c.compressor;
        settings.autoThreshold = 1;
        settings.thresholdDb = -3.0f;
        configure (engine, settings);

        run (engine, testsignals::constant (2, 4800, c.burst), 480);
        EXPECT_NEAR (engine.autoThresholdOffsetDb[0].load(), c.expectedDb, 0.001f);
        // The effective threshold is the followed level plus the user's threshold, so 6.02 - 3 =
        // 3.02 dB. The 100 ms burst leaves the 2 ms smoothing ample time to arrive.
        EXPECT_NEAR (engine.smoothedThresholdDb[0].load(), c.expectedDb - 3.0f, 0.001f);

        // 2 s of silence take 1 dB off, on both channels alike (to within the rounding of
        // 96000 single-precision steps).
        run (engine, testsignals::constant (2, 96000, 0.0f), 480);
        EXPECT_NEAR (engine.autoThresholdOffsetDb[0].load(), c.expectedDb - 1.0f, 0.02f);
        EXPECT_NEAR (engine.autoThresholdOffsetDb[1].load(), c.expectedDb - 1.0f, 0.02f);
    }
}

TEST (LimiterEngineProcess, AutomaticThresholdStopsAtItsFloor)
{
    LimiterEngine engine;
    EngineSettings settings;
    // The low rate keeps the 77 s of silence down to 616000 samples instead of about 3.7 million
    // at 48 kHz.
    settings.sampleRate = 8000.0;
    settings.blockSize = 4000;
    settings.compressor = 0;
    settings.autoThreshold = 1;
    configure (engine, settings);

    run (engine, testsignals::constant (2, 800, 0.25f), 400);
    // -12 dB to -50 dB at 0.5 dB/s: 76 s.
    run (engine, testsignals::constant (2, 8000 * 77, 0.0f), 4000);
    // Exact equality, because the value has to be clamped to the floor; repeated subtraction alone
    // would not land on -50.
    EXPECT_EQ (engine.autoThresholdOffsetDb[0].load(), -50.0f);
    EXPECT_EQ (engine.autoThresholdOffsetDb[1].load(), -50.0f);
}

TEST (LimiterEngineProcess, SilenceReleasesEverything)
{
    LimiterEngine engine;
    configure (engine, {});

    run (engine, testsignals::constant (2, 4800, 2.0f), 480);
    // gainReductionDb is positive when the signal is turned down: a level of 6.02 dB against -0.5
    // dB calls for about 6.5 dB.
    EXPECT_GT (engine.gainReductionDb[0], 5.0f);

    run (engine, testsignals::constant (2, 48000, 0.0f), 480);
    EXPECT_EQ (engine.peakLevelDb[0], -200.0f);
    EXPECT_NEAR (engine.gainReductionDb[0], 0.0f, 1.0e-6f);
}

TEST (LimiterEngineProcess, MonoTouchesOnlyTheFirstChannel)
{
    LimiterEngine engine;
    EngineSettings settings;
    settings.numChannels = 1;
    settings.autoThreshold = 1;
    configure (engine, settings);

    run (engine, noise (1, 9600, 2.0f), 512);

    EXPECT_NE (engine.peakLevelDb[0], 0.0f);
    EXPECT_NE (engine.gainReductionDb[0], 0.0f);
    // These are the second channel's starting values: 0 dB for the peak and the smoothed
    // threshold, no reduction, and the floor for the automatic offset. Processing one channel must
    // leave them as they were.
    EXPECT_EQ (engine.peakLevelDb[1], 0.0f);
    EXPECT_EQ (engine.gainReductionDb[1], 0.0f);
    EXPECT_EQ (engine.autoThresholdOffsetDb[1].load(), -50.0f);
    EXPECT_EQ (engine.smoothedThresholdDb[1].load(), 0.0f);
}

TEST (LimiterEngineProcess, APendingRebuildHappensAtTheStartOfTheNextBlock)
{
    LimiterEngine engine;
    EngineSettings settings;
    // With both stages off the block would come back unaltered, so any change to the impulse must
    // come from the oversampling filters.
    settings.compressor = 0;
    settings.clipper = 0;
    configure (engine, settings);

    engine.oversamplingOn = 1;
    // The wanted state is stored before the request is raised, since process acts on
    // oversamplingOn when it takes the request, and it clears the flag afterwards.
    engine.rebuildPending = 1;
    EXPECT_EQ (engine.oversamplingFactor.load(), 1) << "a request alone rebuilds nothing";

    auto block = testsignals::constant (2, 512, 0.0f);
    block.setSample (0, 0, 1.0f);
    engine.process (block, 512);

    EXPECT_EQ (engine.rebuildPending.load(), 0);
    EXPECT_EQ (engine.oversamplingFactor.load(), 2);
    // This very block went through the new filters: the impulse comes out late.
    EXPECT_LT (std::abs (block.getSample (0, 0)), 0.01f);
    EXPECT_GT (block.getMagnitude (0, 1, 511), 0.5f);
}

TEST (LimiterEngineProcess, ABlockLongerThanAnnouncedIsProcessedInPieces)
{
    for (const auto os : { 0, 1 })
    {
        SCOPED_TRACE (os != 0 ? "oversampled" : "base rate");
        EngineSettings settings;
        settings.oversampling = os;
        LimiterEngine engine, reference;
        configure (engine, settings);
        configure (reference, settings);

        const auto input = noise (2, 4000, 2.0f);
        // One call with 4000 samples on an engine prepared for 512 takes seven full pieces and one
        // of 416, the same split the reference receives from run.
        const auto output = run (engine, input, 4000);
        const auto expected = run (reference, input, settings.blockSize);

        EXPECT_TRUE (samplesMatch (output, expected, 0.0f));
    }
}

TEST (LimiterEngineProcess, ALaterPrepareWithMoreChannelsAndLongerBlocksIsSafe)
{
    LimiterEngine engine;
    EngineSettings settings;
    settings.numChannels = 1;
    settings.blockSize = 64;
    settings.oversampling = 1;
    configure (engine, settings);
    run (engine, noise (1, 640, 1.0f), 64);

    settings.numChannels = 2;
    settings.blockSize = 1024;
    // Oversampling is on before and after, so a look at that switch alone would not reveal that
    // the filters now need room for two channels and 1024 samples.
    configure (engine, settings); // the oversampling state is unchanged

    const auto output = run (engine, noise (2, 8192, 1.0f), 1024);
    EXPECT_TRUE (allFinite (output));
    EXPECT_GT (output.getMagnitude (1, 4096, 4096), 0.1f) << "the second channel is processed";
}

//==============================================================================
TEST (LimiterEngineFaults, EmptyAndSingleSampleBlocks)
{
    for (const auto os : { 0, 1 })
    {
        LimiterEngine engine;
        EngineSettings settings;
        settings.oversampling = os;
        // Zero knee and zero look-ahead are the extreme settings, with the shortest allowed knee
        // and no delay.
        settings.kneeDb = 0.0f;
        settings.lookaheadMs = 0.0f;
        configure (engine, settings);
        // Loud noise first, so the make-up is compared after the engine has been working and not
        // in its freshly prepared state.
        run (engine, noise (2, 2048, 2.0f), 512);

        const auto makeup = engine.clipTracker.makeupDb;
        juce::AudioBuffer<float> empty (2, 0);
        engine.process (empty, 0);
        EXPECT_EQ (engine.clipTracker.makeupDb, makeup) << "an empty block moves no make-up";

        const auto output = run (engine, noise (2, 64, 2.0f), 1);
        EXPECT_TRUE (allFinite (output));
    }
}

TEST (LimiterEngineFaults, NonFiniteSamplesDoNotLatchTheDetectors)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    for (const auto bad : { inf, -inf, nan })
    {
        for (const auto os : { 0, 1 })
        {
            SCOPED_TRACE (juce::String (bad) + (os != 0 ? " oversampled" : " base rate"));
            EngineSettings settings;
            settings.oversampling = os;
            settings.autoThreshold = 1;
            LimiterEngine engine, reference;
            configure (engine, settings);
            configure (reference, settings);

            auto input = testsignals::sine (2, 96000, 48000.0, 440.0, 0.5f);
            auto same = input;
            // Only the first channel is spoilt. The twin signal has a zero in the same place,
            // which states the rule under test: a non-finite sample counts as silence.
            input.setSample (0, 24000, bad);
            same.setSample (0, 24000, 0.0f);

            const auto output = run (engine, input, 480);
            const auto expected = run (reference, same, 480);

            EXPECT_TRUE (std::isfinite (engine.peakLevelDb[0]));
            // The offset starts near 0 dB from the peak detector and falls by about 1 dB in two
            // seconds. An infinite level taken at face value would have left it above 0, and a NaN
            // fails this comparison too.
            EXPECT_LT (engine.autoThresholdOffsetDb[0].load(), 0.0f);
            EXPECT_TRUE (allFinite (output, 48000)) << "back to finite output within a second";

            // The bad sample counts like silence to the detectors: once it has left the
            // filters, the output is what it would have been without it.
            EXPECT_TRUE (samplesMatch (output, expected, 1.0e-6f, 48000));

            if (os == 0)
            {
                // At the base rate only the delayed bad sample itself differs, and the clipper holds it.
                const auto at = 24000 + engine.lookaheadSamples.load();
                // With 480 samples of look-ahead the bad sample comes out at 24480. The loop
                // covers the first second only, since the later part is already compared above,
                // and the assertion ends the test at the first difference.
                for (int i = 0; i < 48000; ++i)
                {
                    if (i != at)
                    {
                        ASSERT_EQ (output.getSample (0, i), expected.getSample (0, i)) << "sample " << i;
                    }
                }

                // A NaN fails every comparison with a bound, so the ceiling is checked for the two
                // infinities only.
                if (! std::isnan (bad))
                {
                    EXPECT_LE (std::abs (output.getSample (0, at)), 1.0f);
                }
            }
        }
    }
}
