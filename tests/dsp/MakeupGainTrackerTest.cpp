#include "MakeupGainTracker.h"
#include "helpers/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <ostream>
#include <vector>

namespace
{
constexpr float maxMakeupDb = 12.0f;

struct EngineSetup
{
    const char* name;
    double sampleRate; // the engine's working rate
    int blockSize;
    float minMakeupDb; // 0 around the compressor, -12 around the clipper
};

void PrintTo (const EngineSetup& setup, std::ostream* os)
{
    *os << setup.name;
}

void prepareLikeTheEngine (MakeupGainTracker& tracker, int numChannels, const EngineSetup& setup)
{
    tracker.prepare (numChannels, setup.sampleRate, setup.blockSize, 3.0f, maxMakeupDb, setup.minMakeupDb, 0.2f);
}

float gainForDb (double db)
{
    return (float) std::pow (10.0, db / 20.0);
}

/** Drives a tracker the way the limiter engine does around one stage: measure the stage input,
    apply the stage (here a gain per channel), measure its output, add the make-up to the output
    level, update over the block. */
class StageHarness
{
public:
    StageHarness (MakeupGainTracker& trackerToDrive, int channels, int maxBlockSize)
        : tracker (trackerToDrive), numChannels (channels), work (channels, maxBlockSize)
    {
    }

    /** One block of numSamples; signal (channel, sampleIndex) gives the stage input. */
    template <typename Signal>
    void run (int numSamples, Signal&& signal, const std::vector<float>& stageGains)
    {
        jassert (numSamples <= work.getNumSamples());

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                work.setSample (c, i, signal (c, position + i));

        const juce::dsp::AudioBlock<float> block (work.getArrayOfWritePointers(), (size_t) numChannels, 0, (size_t) numSamples);

        tracker.measureBefore (block);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (work.getWritePointer (c), stageGains[(size_t) c], numSamples);

        tracker.measureAfter (block);

        for (size_t c = 0; c < (size_t) numChannels; ++c)
            tracker.levelAfterDb[c] += tracker.makeupDb[c];

        tracker.updateGain (numSamples, 1);
        position += numSamples;
    }

    MakeupGainTracker& tracker;
    const int numChannels;
    juce::int64 position = 0;

private:
    juce::AudioBuffer<float> work;
};

auto dc (float value)
{
    return [value] (int, juce::int64)
    { return value; };
}

auto sines (double sampleRate, float amplitude)
{
    return [sampleRate, amplitude] (int channel, juce::int64 i)
    {
        return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * (1000.0 + 37.0 * channel) * (double) i / sampleRate);
    };
}

/** The per-sample smoothing coefficient for the engine's 3 s, worked out in single precision:
    the cancellation in 1 - exp (-x) leaves it a few tenths of a percent away from 1 / (3 x rate). */
double smoothingCoefficient (double sampleRate)
{
    return (double) (1.0f - std::exp (-1.0f / (3.0f * (float) sampleRate)));
}

/** The rational tanh approximation the tracker's soft cap uses; not clamped, so above about 4.97
    it exceeds 1. */
double capTanh (double y)
{
    const auto y2 = y * y;
    return y * (135135.0 + y2 * (17325.0 + y2 * (378.0 + y2))) / (135135.0 + y2 * (62370.0 + y2 * (3150.0 + 28.0 * y2)));
}

/** The remaining gap of a 4 dB loss under the first-order model with its two soft speed caps:
    d(gap)/dt = -tanh (k gap / 3) dB/s above 1.5 dB and -0.2 tanh (k gap / 0.6) dB/s below, with
    k = 3 x rate x the smoothing coefficient (about 1). */
double modelRemainingGapDb (double seconds, double sampleRate)
{
    const auto k = 3.0 * sampleRate * smoothingCoefficient (sampleRate);
    const auto a1 = k / 3.0, a2 = k / 0.6;
    const auto secondsTo1p5 = std::log (std::sinh (a1 * 4.0) / std::sinh (a1 * 1.5)) / a1;

    if (seconds < secondsTo1p5)
        return std::asinh (std::sinh (a1 * 4.0) * std::exp (-a1 * seconds)) / a1;

    return std::asinh (std::sinh (a2 * 1.5) * std::exp (-0.2 * a2 * (seconds - secondsTo1p5))) / a2;
}
} // namespace

TEST (MakeupGainTracker, DoesNothingBeforePrepare)
{
    MakeupGainTracker tracker;
    auto loud = testsignals::constant (2, 4096, 1.0f);
    auto quiet = testsignals::constant (2, 4096, 0.01f);

    tracker.levelAfterDb[0] = -50.0f;

    for (int i = 0; i < 20; ++i)
    {
        tracker.measureBefore (juce::dsp::AudioBlock<float> (loud));
        tracker.measureAfter (juce::dsp::AudioBlock<float> (quiet));
        tracker.updateGain (4096, 1);
    }

    EXPECT_EQ (tracker.makeupDb, std::vector<float> { 0.0f });
    EXPECT_EQ (tracker.levelAfterDb, std::vector<float> { -50.0f });
}

//==============================================================================
class MakeupGainTrackerEngine : public ::testing::TestWithParam<EngineSetup>
{
};

// A stage that changes nothing: both meters read the same, so the make-up stays exactly 0.
TEST_P (MakeupGainTrackerEngine, IdenticalStageKeepsMakeupAtZero)
{
    const auto& setup = GetParam();
    const auto noise = testsignals::noise (2, 10007, 42, 1.0f);
    const auto varyingNoise = [&] (int c, juce::int64 i)
    {
        const auto level = ((i / 20000) % 3 == 0) ? 0.05f : 0.9f;
        return level * noise.getSample (c, (int) (i % noise.getNumSamples()));
    };

    MakeupGainTracker tracker;
    prepareLikeTheEngine (tracker, 2, setup);
    StageHarness stage (tracker, 2, setup.blockSize);

    const auto numBlocks = (int) (4.0 * setup.sampleRate) / setup.blockSize;
    for (int b = 0; b < numBlocks; ++b)
    {
        stage.run (setup.blockSize, varyingNoise, { 1.0f, 1.0f });
        ASSERT_EQ (tracker.makeupDb, (std::vector<float> { 0.0f, 0.0f })) << "block " << b;
    }
}

// One update from rest, with the stage input at 0 dB and a given gap per channel: the step
// gap x numSamples x coefficient is softly capped to limit x tanh (step / limit), with limit
// 0.2 dB/s (1 dB/s above a 1.5 dB gap) times the block's duration.
TEST_P (MakeupGainTrackerEngine, OneUpdateFollowsTheSoftSpeedCap)
{
    const auto& setup = GetParam();

    // The cap's approximation as documented: 1.0092 at 10, 1.37 at 30.
    ASSERT_NEAR (capTanh (10.0), 1.0092, 1.0e-4);
    ASSERT_NEAR (capTanh (30.0), 1.37, 1.0e-3);

    const double gaps[] = { 0.0, 0.3, 1.4, 1.6, 3.0, -3.0, 30.0, 90.0, -90.0 };
    const auto numRows = (int) std::size (gaps);

    MakeupGainTracker tracker;
    prepareLikeTheEngine (tracker, numRows, setup);

    auto fullScaleDc = testsignals::constant (numRows, setup.blockSize, 1.0f);
    const auto numBlocks = (int) (1.1 * setup.sampleRate) / setup.blockSize;

    for (int b = 0; b < numBlocks; ++b)
        tracker.measureBefore (juce::dsp::AudioBlock<float> (fullScaleDc));

    for (int r = 0; r < numRows; ++r)
        tracker.levelAfterDb[(size_t) r] = (float) -gaps[r];

    tracker.updateGain (setup.blockSize, 1);

    const auto blockSeconds = setup.blockSize / setup.sampleRate;

    for (int r = 0; r < numRows; ++r)
    {
        const auto gap = gaps[r];
        const auto limit = (std::abs (gap) > 1.5 ? 1.0 : 0.2) * blockSeconds;
        const auto step = gap * setup.blockSize * smoothingCoefficient (setup.sampleRate);
        const auto expected = juce::jlimit ((double) setup.minMakeupDb, (double) maxMakeupDb, limit * capTanh (step / limit));

        EXPECT_NEAR (tracker.makeupDb[(size_t) r], expected, 1.0e-4 * std::abs (expected) + 1.0e-9) << "gap " << gap << " dB";
    }

    // The same update given as twice the samples over a divisor of 2.
    MakeupGainTracker halved;
    prepareLikeTheEngine (halved, numRows, setup);

    for (int b = 0; b < numBlocks; ++b)
        halved.measureBefore (juce::dsp::AudioBlock<float> (fullScaleDc));

    for (int r = 0; r < numRows; ++r)
        halved.levelAfterDb[(size_t) r] = (float) -gaps[r];

    halved.updateGain (2 * setup.blockSize, 2);
    EXPECT_EQ (halved.makeupDb, tracker.makeupDb);
}

// A stage that lowers a steady signal by 4 dB: the make-up follows the first-order curve with
// the two speed caps (at most 1 dB/s while more than 1.5 dB remain, 0.2 dB/s after) and settles at 4 dB.
TEST_P (MakeupGainTrackerEngine, FourDbLossIsMadeUpWithinTheSpeedLimits)
{
    const auto& setup = GetParam();
    const auto stageGain = gainForDb (-4.0);
    const auto blockSeconds = setup.blockSize / setup.sampleRate;
    const auto binLength = (int) setup.sampleRate / 200;

    MakeupGainTracker tracker;
    prepareLikeTheEngine (tracker, 2, setup);
    StageHarness stage (tracker, 2, setup.blockSize);

    // The first update that sees the loss ends the block in which the meters' first bin completes.
    const auto firstMovingBlock = (binLength + setup.blockSize - 1) / setup.blockSize;
    const auto numBlocks = (int) (20.0 / blockSeconds);
    std::vector<float> previous { 0.0f, 0.0f };

    for (int b = 1; b <= numBlocks; ++b)
    {
        stage.run (setup.blockSize, sines (setup.sampleRate, 0.5f), { stageGain, stageGain });
        const auto modelSeconds = (b - firstMovingBlock + 1) * blockSeconds;

        for (size_t c = 0; c < 2; ++c)
        {
            const auto makeup = tracker.makeupDb[c];
            const auto delta = makeup - previous[c];
            const auto remaining = 4.0 - previous[c];
            const auto maxSpeed = remaining < 1.49 ? 0.2 : 1.0;

            ASSERT_GE (delta, 0.0f) << "block " << b << ", channel " << c;
            ASSERT_LE (delta, maxSpeed * blockSeconds * (1.0 + 1.0e-4)) << "block " << b << ", channel " << c << ", " << remaining << " dB to go";

            if (b < firstMovingBlock)
            {
                ASSERT_EQ (makeup, 0.0f) << "block " << b;
            }
            else
            {
                ASSERT_NEAR (makeup, 4.0 - modelRemainingGapDb (modelSeconds, setup.sampleRate), 0.005) << "block " << b << ", channel " << c;
            }

            previous[c] = makeup;
        }
    }

    for (size_t c = 0; c < 2; ++c)
        EXPECT_NEAR (tracker.makeupDb[c], 4.0, 0.03) << "channel " << c;
}

// Huge losses and gains either way drive the make-up to its bounds, never past them.
TEST_P (MakeupGainTrackerEngine, NeverLeavesItsBounds)
{
    const auto& setup = GetParam();

    MakeupGainTracker tracker;
    prepareLikeTheEngine (tracker, 2, setup);
    StageHarness stage (tracker, 2, setup.blockSize);

    // Channel 0's stage silences it, channel 1's raises it by 160 dB.
    const std::vector<float> stageGains { 0.0f, 1.0e8f };
    const auto numBlocks = (int) (8.0 * setup.sampleRate) / setup.blockSize;

    for (int b = 0; b < numBlocks; ++b)
    {
        stage.run (setup.blockSize, dc (1.0f), stageGains);

        for (size_t c = 0; c < 2; ++c)
        {
            ASSERT_GE (tracker.makeupDb[c], setup.minMakeupDb) << "block " << b << ", channel " << c;
            ASSERT_LE (tracker.makeupDb[c], maxMakeupDb) << "block " << b << ", channel " << c;
        }
    }

    EXPECT_EQ (tracker.makeupDb[0], maxMakeupDb);
    EXPECT_EQ (tracker.makeupDb[1], setup.minMakeupDb);
}

// Below -120 dB of stage input the make-up may move toward 0 dB but not away from it; at -115 dB
// it still grows.
TEST_P (MakeupGainTrackerEngine, QuietInputFreezesGrowthButNotReturn)
{
    const auto& setup = GetParam();
    const auto blocksIn = [&] (double seconds)
    { return (int) (seconds * setup.sampleRate) / setup.blockSize; };

    // A positive make-up (the stage lowers the signal) and, where the bounds allow, a negative one.
    std::vector<double> stageDbs { -10.0 };
    if (setup.minMakeupDb < 0.0f)
        stageDbs.push_back (10.0);

    for (const auto stageDb : stageDbs)
    {
        for (const auto quietDb : { -130.0, -115.0 })
        {
            SCOPED_TRACE ("stage " + std::to_string (stageDb) + " dB, input " + std::to_string (quietDb) + " dB");
            const auto towardZero = stageDb < 0.0 ? -1.0f : 1.0f; // the sign of a move back to 0 dB
            const auto freezes = quietDb < -120.0;

            MakeupGainTracker tracker;
            prepareLikeTheEngine (tracker, 1, setup);
            StageHarness stage (tracker, 1, setup.blockSize);

            for (int b = 0; b < blocksIn (3.0); ++b)
                stage.run (setup.blockSize, dc (0.5f), { gainForDb (stageDb) });

            ASSERT_GT (towardZero * -tracker.makeupDb[0], 2.0f);

            // The input drops; once the meter has forgotten the loud part, growth stops or goes on.
            const auto quiet = gainForDb (quietDb);
            auto settled = 0.0f;

            for (int b = 0; b < blocksIn (2.0); ++b)
            {
                stage.run (setup.blockSize, dc (quiet), { gainForDb (stageDb) });

                if (b == blocksIn (1.02))
                {
                    settled = tracker.makeupDb[0];
                }
                else if (b > blocksIn (1.02) && freezes)
                {
                    ASSERT_EQ (tracker.makeupDb[0], settled) << "block " << b;
                }
            }

            if (! freezes)
            {
                EXPECT_GT (towardZero * (settled - tracker.makeupDb[0]), 0.5f);
                continue;
            }

            // The stage turns the other way: the make-up heads back toward 0 dB.
            auto previous = tracker.makeupDb[0];

            for (int b = 0; b < blocksIn (1.5); ++b)
            {
                stage.run (setup.blockSize, dc (quiet), { gainForDb (-stageDb) });
                ASSERT_GE (towardZero * (tracker.makeupDb[0] - previous), 0.0f) << "block " << b;
                previous = tracker.makeupDb[0];
            }

            EXPECT_GE (towardZero * (tracker.makeupDb[0] - settled), 0.5f);
            EXPECT_LT (towardZero * tracker.makeupDb[0], 0.0f);
        }
    }
}

// A prepare with the same arguments leaves everything running; another rate or block size
// restarts the meters but keeps levels and make-up; another channel count restarts everything.
TEST_P (MakeupGainTrackerEngine, SecondPrepareKeepsOrResetsTheMakeup)
{
    const auto& setup = GetParam();

    struct Case
    {
        const char* name;
        int numChannels;
        double sampleRate;
        int blockSize;
        bool metersRestart;
    };

    const Case cases[] = {
        { "same arguments", 2, setup.sampleRate, setup.blockSize, false },
        { "other block size", 2, setup.sampleRate, setup.blockSize * 2, true },
        { "other rate", 2, setup.sampleRate * 2.0, setup.blockSize, true },
        { "one channel", 1, setup.sampleRate, setup.blockSize, true },
        { "three channels", 3, setup.sampleRate, setup.blockSize, true },
    };

    const auto stageGain = gainForDb (-6.0);
    const auto blocksIn = [&] (double seconds)
    { return (int) (seconds * setup.sampleRate) / setup.blockSize; };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);

        MakeupGainTracker tracker, twin;
        prepareLikeTheEngine (tracker, 2, setup);
        prepareLikeTheEngine (twin, 2, setup);
        StageHarness stage (tracker, 2, setup.blockSize), twinStage (twin, 2, setup.blockSize);

        for (int b = 0; b < blocksIn (2.5); ++b)
        {
            stage.run (setup.blockSize, sines (setup.sampleRate, 0.5f), { stageGain, stageGain });
            twinStage.run (setup.blockSize, sines (setup.sampleRate, 0.5f), { stageGain, stageGain });
        }

        const auto settled = tracker.makeupDb;
        const auto levelsAfter = tracker.levelAfterDb;
        ASSERT_GT (settled[0], 1.0f);

        tracker.prepare (testCase.numChannels, testCase.sampleRate, testCase.blockSize, 3.0f, maxMakeupDb, setup.minMakeupDb, 0.2f);

        if (testCase.numChannels != 2)
        {
            EXPECT_EQ (tracker.makeupDb, std::vector<float> ((size_t) testCase.numChannels, 0.0f));
            EXPECT_EQ (tracker.levelAfterDb, std::vector<float> ((size_t) testCase.numChannels, -200.0f));
            continue;
        }

        EXPECT_EQ (tracker.makeupDb, settled);
        EXPECT_EQ (tracker.levelAfterDb, levelsAfter);

        // A few samples, less than a bin: restarted meters have nothing complete to show yet.
        auto shortBlock = testsignals::constant (2, 16, 0.5f);
        tracker.measureAfter (juce::dsp::AudioBlock<float> (shortBlock));

        for (size_t c = 0; c < 2; ++c)
        {
            if (testCase.metersRestart)
                EXPECT_EQ (tracker.levelAfterDb[c], -200.0f) << "channel " << c;
            else
                EXPECT_NEAR (tracker.levelAfterDb[c], levelsAfter[c] - settled[c], 0.05f) << "channel " << c;
        }

        if (! testCase.metersRestart)
        {
            // Given the same extra measurement, the twin must run on in step.
            twin.measureAfter (juce::dsp::AudioBlock<float> (shortBlock));

            for (int b = 0; b < blocksIn (0.5); ++b)
            {
                stage.run (setup.blockSize, sines (setup.sampleRate, 0.5f), { stageGain, stageGain });
                twinStage.run (setup.blockSize, sines (setup.sampleRate, 0.5f), { stageGain, stageGain });
                ASSERT_EQ (tracker.makeupDb, twin.makeupDb) << "block " << b;
            }
        }
    }
}

// An update over no samples covers no time and leaves the make-up as it is.
TEST_P (MakeupGainTrackerEngine, EmptyUpdateLeavesMakeupUnchanged)
{
    const auto& setup = GetParam();
    const auto stageGain = gainForDb (-4.0);
    const auto blocksIn = [&] (double seconds)
    { return (int) (seconds * setup.sampleRate) / setup.blockSize; };

    MakeupGainTracker tracker, twin;
    prepareLikeTheEngine (tracker, 2, setup);
    prepareLikeTheEngine (twin, 2, setup);
    StageHarness stage (tracker, 2, setup.blockSize), twinStage (twin, 2, setup.blockSize);

    for (int b = 0; b < blocksIn (2.0); ++b)
    {
        stage.run (setup.blockSize, sines (setup.sampleRate, 0.5f), { stageGain, stageGain });
        twinStage.run (setup.blockSize, sines (setup.sampleRate, 0.5f), { stageGain, stageGain });
    }

    const auto moving = tracker.makeupDb;
    ASSERT_GT (moving[0], 1.0f);

    stage.run (0, sines (setup.sampleRate, 0.5f), { stageGain, stageGain });
    tracker.updateGain (0, 1);
    EXPECT_EQ (tracker.makeupDb, moving);

    for (int b = 0; b < blocksIn (0.5); ++b)
    {
        stage.run (setup.blockSize, sines (setup.sampleRate, 0.5f), { stageGain, stageGain });
        twinStage.run (setup.blockSize, sines (setup.sampleRate, 0.5f), { stageGain, stageGain });
        ASSERT_EQ (tracker.makeupDb, twin.makeupDb) << "block " << b;
    }
}

// An infinite sample makes the channel's levels infinite for about a second; the gap is then NaN
// and the make-up sits at its lower bound, and it climbs again once the meters have recovered.
// The other channel is not affected.
TEST_P (MakeupGainTrackerEngine, InfiniteLevelDropsToTheLowerBoundThenRecovers)
{
    const auto& setup = GetParam();
    const auto stageGain = gainForDb (-4.0);
    const auto binLength = (int) setup.sampleRate / 200;
    const auto badPosition = (juce::int64) (2.0 * setup.sampleRate) + 3;

    const auto clean = sines (setup.sampleRate, 0.5f);
    const auto spoilt = [&] (int c, juce::int64 i)
    {
        return c == 0 && i == badPosition ? std::numeric_limits<float>::infinity() : clean (c, i);
    };

    MakeupGainTracker tracker, twin;
    prepareLikeTheEngine (tracker, 2, setup);
    prepareLikeTheEngine (twin, 2, setup);
    StageHarness stage (tracker, 2, setup.blockSize), twinStage (twin, 2, setup.blockSize);

    const auto badBin = badPosition / binLength;
    const auto spoiltFrom = (badBin + 1) * binLength;    // the infinite bin is complete
    const auto spoiltUntil = (badBin + 200) * binLength; // the ring has emptied it again
    const auto numBlocks = (int) (5.5 * setup.sampleRate) / setup.blockSize;
    bool sawLowerBound = false;

    for (int b = 0; b < numBlocks; ++b)
    {
        stage.run (setup.blockSize, spoilt, { stageGain, stageGain });
        twinStage.run (setup.blockSize, clean, { stageGain, stageGain });

        const auto end = stage.position;
        ASSERT_FALSE (std::isnan (tracker.makeupDb[0])) << "block " << b;
        ASSERT_EQ (tracker.makeupDb[1], twin.makeupDb[1]) << "block " << b;

        if (end < spoiltFrom)
        {
            ASSERT_EQ (tracker.makeupDb[0], twin.makeupDb[0]) << "block " << b;
        }
        else if (end < spoiltUntil)
        {
            ASSERT_EQ (tracker.makeupDb[0], setup.minMakeupDb) << "block " << b;
            sawLowerBound = true;
        }
    }

    EXPECT_TRUE (sawLowerBound);
    EXPECT_GE (stage.position, spoiltUntil + (juce::int64) (2.0 * setup.sampleRate));
    EXPECT_GT (tracker.makeupDb[0], setup.minMakeupDb + 1.0f);
    EXPECT_LT (tracker.makeupDb[0], 4.0f);
}

INSTANTIATE_TEST_SUITE_P (EngineSetups,
                          MakeupGainTrackerEngine,
                          ::testing::Values (EngineSetup { "compressor44100", 44100.0, 512, 0.0f },
                                             EngineSetup { "clipper96000", 96000.0, 1024, -12.0f },
                                             EngineSetup { "clipper48000OddBlocks", 48000.0, 37, -12.0f }),
                          [] (const auto& paramInfo)
                          { return std::string (paramInfo.param.name); });
