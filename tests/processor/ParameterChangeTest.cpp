/*
 * Checks what a parameter change does to the processor's and the limiter's fields, mostly without
 * processing audio. Gain and threshold steps move the match gain by a share that depends on the
 * smoothed threshold, the held input peak and, for gain, the sum of the current gesture; the tests
 * write those fields directly to set the scene. Gesture timing is tested by shifting stored
 * timestamps instead of waiting. The last test does run blocks, because the release time and
 * look-ahead length are derived there and not in the parameter change itself.
 */
#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace processortest;

namespace
{
double gainShare (double smoothedThresholdDb, double peakHoldDb, double gestureDeltaDb)
{
    // The gesture sum already contains the step being judged. In GainHalfway, -0.5 - 6.5 - 1 is
    // -8, times 0.2 is -1.6, and adding 1.6 gives 0: the share is 0.5 and a step of +1 dB takes
    // 0.5 dB out. With much headroom the share nears 1, deep in limiting it nears 0.
    return 0.5 + 0.5 * rationalTanh ((smoothedThresholdDb - peakHoldDb - gestureDeltaDb) * 0.2 + 1.6);
}

double thresholdShare (double smoothedThresholdDb, double peakHoldDb)
{
    // Mirrors the gain's share without a gesture term: with headroom a threshold step hardly
    // changes the loudness, so little is taken out. Where the tanh overshoots 1 the share turns
    // negative, about -0.35 at a held peak of -200, and the match gain moves the same way as the
    // threshold.
    return 0.5 - 0.5 * rationalTanh ((smoothedThresholdDb - peakHoldDb) * 0.2 + 1.6);
}

/** Moves the processor's gesture clock back, as if that much time had passed. */
void letTimePass (TavimoLimiterAudioProcessor& processor, double ms)
{
    // Both stamps move together, so the time since the last change and the age of the gesture grow
    // by the same amount. Moving one alone would describe a history that cannot occur.
    processor.lastChangeMs = processor.lastChangeMs.load() - ms;
    processor.gestureStartMs = processor.gestureStartMs.load() - ms;
}

struct ShareCase
{
    const char* name;
    const char* id;
    float startFieldDb; // gainDb or thresholdDb before the change
    float newValue;
    float smoothedThresholdDb;
    float peakHoldDb;
    float expectedMatchGainDb;
    // Wider for the rows whose expected value is a rounded literal, tight where it comes from the
    // share functions or is exact.
    double tolerance;
};

void PrintTo (const ShareCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatchGainShare : public ::testing::TestWithParam<ShareCase>
{
};
} // namespace

TEST_P (MatchGainShare, TakesAShareOfTheStepOutOfTheMatchGain)
{
    const auto& c = GetParam();
    TavimoLimiterAudioProcessor processor;
    // Element 0 is the one the expected shares are built from; the other elements keep their
    // initial value.
    processor.limiter.smoothedThresholdDb[0] = c.smoothedThresholdDb;
    processor.inputPeak.peakHoldDb = c.peakHoldDb;

    // The field holds the value the next step is measured from. Writing it directly sets the size
    // of that step without causing a parameter change of its own. The juce::String makes this a
    // comparison of text, not of pointers.
    if (juce::String (c.id) == "gain")
        processor.gainDb = c.startFieldDb;
    else
        processor.thresholdDb = c.startFieldDb;

    setParameter (processor, c.id, c.newValue);
    EXPECT_NEAR (processor.matchGainDb.load(), c.expectedMatchGainDb, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P (
    Cases,
    MatchGainShare,
    ::testing::Values (
        // Before any audio: smoothed threshold 0, held peak -200; JUCE's tanh overshoots 1 out there.
        ShareCase { "GainBeforeAnyAudio", "gain", 0.0f, 6.0f, 0.0f, -200.0f, -8.01f, 0.005 },
        ShareCase { "GainBeforeAnyAudioExact", "gain", 0.0f, 6.0f, 0.0f, -200.0f, (float) (-gainShare (0.0, -200.0, 6.0) * 6.0), 1.0e-4 },
        // The step counts from the initial 0.0, not from the parameter's default -0.5.
        ShareCase { "ThresholdBeforeAnyAudio", "threshold", 0.0f, -3.0f, 0.0f, -200.0f, -1.06f, 0.005 },
        ShareCase { "GainInSilence", "gain", 0.0f, 1.0f, -0.5f, -200.0f, (float) -gainShare (-0.5, -200.0, 1.0), 1.0e-4 },
        ShareCase { "ThresholdInSilence", "threshold", -2.0f, -1.0f, -0.5f, -200.0f, 0.352f, 0.002 },
        // Peaks 8 dB above the threshold (gain: with the step included): half of the step.
        ShareCase { "GainHalfway", "gain", 0.0f, 1.0f, -0.5f, 6.5f, -0.5f, 1.0e-5 },
        ShareCase { "ThresholdHalfway", "threshold", -2.0f, -1.0f, -0.5f, 7.5f, -0.5f, 1.0e-5 },
        ShareCase { "GainDeepInLimiting", "gain", 0.0f, 2.0f, -6.0f, 6.0f, (float) (-gainShare (-6.0, 6.0, 2.0) * 2.0), 1.0e-5 },
        ShareCase { "ThresholdWithHeadroom", "threshold", -3.0f, -6.0f, -3.0f, -12.0f, (float) (thresholdShare (-3.0, -12.0) * 3.0), 1.0e-5 }),
    [] (const auto& testInfo)
    { return std::string (testInfo.param.name); });

TEST (MatchGainShare, AnInfiniteHeldPeakLeavesTheGainFinite)
{
    TavimoLimiterAudioProcessor processor;
    processor.inputPeak.peakHoldDb = std::numeric_limits<float>::infinity();

    setParameter (processor, "gain", 3.0f);
    setParameter (processor, "threshold", -3.0f);
    // Exactly zero: with an infinite peak the share has no finite value, so neither step may touch
    // the gain. A NaN let in here would stay in the running sum for good.
    EXPECT_EQ (processor.matchGainDb.load(), 0.0f);

    processor.inputPeak.peakHoldDb = -10.0f;
    setParameter (processor, "gain", 4.0f);
    EXPECT_NE (processor.matchGainDb.load(), 0.0f) << "moves again once the peak is finite";
}

TEST (GainGesture, StepsEvery100MsFormOneGestureForFourSeconds)
{
    TavimoLimiterAudioProcessor processor;
    float expectedSum = 0.0f;

    for (int k = 0; k < 50; ++k)
    {
        // The step is taken from the field and not assumed to be 0.1, so rounding in the
        // parameter's conversion does not build up in the expected sum.
        const auto before = processor.gainDb.load();
        setParameter (processor, "gain", 0.1f * (float) (k + 1));
        const auto step = processor.gainDb.load() - before;

        // The step at 4000 ms after the first one starts a new gesture.
        expectedSum = (k == 0 || k == 40) ? step : expectedSum + step;
        ASSERT_NEAR (processor.gestureDeltaDb.load(), expectedSum, 1.0e-5f) << "step " << k;

        letTimePass (processor, 100.0);
    }
}

TEST (GainGesture, StepsASecondApartEachStartANewGesture)
{
    TavimoLimiterAudioProcessor processor;

    for (int k = 0; k < 5; ++k)
    {
        setParameter (processor, "gain", 1.0f + (float) k);
        // Stays at 1 instead of running up to 5, because a pause of 1000 ms ends the gesture even
        // though its four seconds are not over.
        EXPECT_NEAR (processor.gestureDeltaDb.load(), 1.0f, 1.0e-5f) << "step " << k;
        letTimePass (processor, 1000.0);
    }
}

TEST (GainGesture, AThresholdStepInsideTheGestureAddsToItsSum)
{
    TavimoLimiterAudioProcessor processor;
    processor.limiter.smoothedThresholdDb[0] = -0.5f;
    processor.inputPeak.peakHoldDb = -3.0f;
    // Makes the later change to -1.5 a step of -1; counted from the initial 0.0 it would be -1.5.
    processor.thresholdDb = -0.5f;

    setParameter (processor, "gain", 2.0f);
    letTimePass (processor, 500.0);
    setParameter (processor, "threshold", -1.5f);
    EXPECT_NEAR (processor.gestureDeltaDb.load(), 1.0f, 1.0e-5f);
    // The next gain step comes 1000 ms after the first, a pause that would end a gesture between
    // two gain steps. It still joins because the threshold step in between renewed the time of the
    // last change.
    letTimePass (processor, 500.0);

    const auto before = processor.matchGainDb.load();
    setParameter (processor, "gain", 3.0f);
    EXPECT_NEAR (processor.gestureDeltaDb.load(), 2.0f, 1.0e-5f) << "+2, -1 and +1";
    // The smoothed threshold is still -0.5 although the parameter is now -1.5, since no block has
    // run to move it. The gesture sum is 2, but just the latest step of 1 dB is multiplied by the
    // share.
    EXPECT_NEAR (processor.matchGainDb.load() - before, -gainShare (-0.5, -3.0, 2.0) * 1.0, 1.0e-5);
}

TEST (GainGesture, AThresholdStepDoesNotOpenAGestureWindow)
{
    TavimoLimiterAudioProcessor processor;

    // The gesture start stays at 0.0, so the gain step right after it starts a gesture of its own.
    setParameter (processor, "threshold", -2.0f);
    EXPECT_NEAR (processor.gestureDeltaDb.load(), -2.0f, 1.0e-5f);
    EXPECT_EQ (processor.gestureStartMs.load(), 0.0);

    setParameter (processor, "gain", 1.0f);
    // Had the gain step joined the threshold step, the sum would be -1.
    EXPECT_NEAR (processor.gestureDeltaDb.load(), 1.0f, 1.0e-5f);
}

TEST (ParameterChange, MatchAndUnmatchActOnlyWhenSwitchedOn)
{
    TavimoLimiterAudioProcessor processor;

    setParameter (processor, "match", 1.0f);
    EXPECT_EQ (processor.matchOn.load(), 1);
    setParameter (processor, "match", 0.0f);
    EXPECT_EQ (processor.matchOn.load(), 1) << "turning match off selects nothing";
    // This switch is on by default, so it has to go off first for the next line to be a change.
    setParameter (processor, "unmatch", 0.0f);
    EXPECT_EQ (processor.matchOn.load(), 1);
    setParameter (processor, "unmatch", 1.0f);
    EXPECT_EQ (processor.matchOn.load(), 0);
}

TEST (ParameterChange, UpdateParametersReadsMatchAlone)
{
    struct Case
    {
        float match, unmatch;
        int expected;
    };

    for (const auto& c : { Case { 1.0f, 1.0f, 1 }, Case { 0.0f, 0.0f, 0 }, Case { 1.0f, 0.0f, 1 }, Case { 0.0f, 1.0f, 0 } })
    {
        TavimoLimiterAudioProcessor processor;
        setParameter (processor, "match", c.match);
        setParameter (processor, "unmatch", c.unmatch);
        // Starts from the opposite of the expected value, so the check passes only if
        // updateParameters writes the field.
        processor.matchOn = 1 - c.expected;
        processor.updateParameters();
        EXPECT_EQ (processor.matchOn.load(), c.expected) << "match " << c.match << " unmatch " << c.unmatch;
    }
}

TEST (ParameterChange, ClipperSoftnessShapesTheTable)
{
    struct Case
    {
        float percent;
        float entry6000; // the table's value at input 1.0
    };

    // At input 1.0 the table drops by 0.0625 at full softness and in proportion below that: 30 %
    // gives 1 - 0.3 * 0.0625 = 0.98125.
    for (const auto& c : { Case { 30.0f, 0.98125f }, Case { 100.0f, 0.9375f }, Case { 0.0f, 1.0f } })
    {
        TavimoLimiterAudioProcessor processor;
        // The default is 30 %, so a detour over 50 makes the first case a real change too.
        setParameter (processor, "clipsoft", 50.0f);
        setParameter (processor, "clipsoft", c.percent);
        EXPECT_NEAR (processor.limiter.softClipTable[6000].load(), c.entry6000, 1.0e-5f) << c.percent << " %";
    }
}

TEST (ParameterChange, SwitchesReachTheEngineAndTheProcessor)
{
    // Every value set below differs from its default, so a switch that never arrives shows up.
    TavimoLimiterAudioProcessor processor;

    setParameter (processor, "autothresh", 1.0f);
    setParameter (processor, "compress", 0.0f);
    setParameter (processor, "clipon", 0.0f);
    setParameter (processor, "bypass", 1.0f);
    setParameter (processor, "oversamp", 0.0f);
    setParameter (processor, "knee", 2.0f);

    EXPECT_EQ (processor.limiter.autoThresholdOn.load(), 1);
    EXPECT_EQ (processor.limiter.compressorOn.load(), 0);
    EXPECT_EQ (processor.limiter.clipperOn.load(), 0);
    EXPECT_EQ (processor.bypassed.load(), 1);
    EXPECT_EQ (processor.limiter.oversamplingOn.load(), 0);
    // An oversampling change just leaves a request here; it stays set because no block follows to
    // carry out the rebuild.
    EXPECT_EQ (processor.limiter.rebuildPending.load(), 1);
    EXPECT_NEAR (processor.limiter.kneeDb.load(), 2.0f, 1.0e-6f);
}

TEST (ParameterChange, ReleaseTimeIsOnePointThreeTimesTheLookaheadOnEveryRoad)
{
    // One rule whichever way the look-ahead was reached (first block, a live change, a rebuild, a
    // new preparation), so that a bounce sounds as the live setting did.
    auto processor = makePrepared (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    EXPECT_NEAR (processor->limiter.releaseMs.load(), 13.0f, 1.0e-4f) << "after the first block";
    EXPECT_NEAR (processor->limiter.attackFactor.load(), 1.3f, 1.0e-6f);

    setParameter (*processor, "lookahead", 5.0f);
    EXPECT_NEAR (processor->limiter.releaseMs.load(), 13.0f, 1.0e-4f) << "derived by the audio thread, at its next block";
    // Still the old 10 ms at 48 kHz; the 5 ms take effect as 240 samples once the next block has
    // run.
    EXPECT_EQ (processor->limiter.lookaheadSamples.load(), 480);
    processor->processBlock (block, midi);
    EXPECT_NEAR (processor->limiter.releaseMs.load(), 6.5f, 1.0e-4f) << "after a look-ahead change";
    EXPECT_EQ (processor->limiter.lookaheadSamples.load(), 240);
    // The coefficient counts samples at the doubled rate: 6.5 ms at 96 kHz are 624 samples. With
    // oversampling off, further down, the same time is 312 samples, so the coefficient must change
    // though the milliseconds do not.
    EXPECT_NEAR (processor->limiter.releaseCoeff.load(), 1.0 - std::exp (-1.0 / (6.5e-3 * 96000.0)), 1.0e-7);

    setParameter (*processor, "oversamp", 0.0f);
    processor->processBlock (block, midi);
    EXPECT_NEAR (processor->limiter.releaseMs.load(), 6.5f, 1.0e-4f) << "after an oversampler rebuild";
    EXPECT_NEAR (processor->limiter.releaseCoeff.load(), 1.0 - std::exp (-1.0 / (6.5e-3 * 48000.0)), 1.0e-7);

    // A new preparation must keep the release derived from the 5 ms look-ahead and not fall back
    // to the 13 ms of the default.
    processor->prepareToPlay (48000.0, 256);
    EXPECT_NEAR (processor->limiter.releaseMs.load(), 6.5f, 1.0e-4f) << "after a full preparation";
}
