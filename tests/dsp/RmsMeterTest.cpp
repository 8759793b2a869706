#include "RmsMeter.h"
#include "helpers/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace
{
constexpr float silenceDb = -200.0f;

/** Feeds samples [start, start + length) of buffer as one block that starts inside it. */
void feed (RmsMeter& meter, juce::AudioBuffer<float>& buffer, int start, int length)
{
    juce::dsp::AudioBlock<float> block (buffer);
    meter.process (block.getSubBlock ((size_t) start, (size_t) length));
}

/** Feeds buffer from position 'from' up to 'to' in pieces of a few odd sizes; returns 'to'. */
int feedUpTo (RmsMeter& meter, juce::AudioBuffer<float>& buffer, int from, int to)
{
    static constexpr int pieces[] = { 97, 1, 250, 13 };
    int piece = 0;

    while (from < to)
    {
        const auto length = juce::jmin (pieces[piece++ % 4], to - from);
        feed (meter, buffer, from, length);
        from += length;
    }

    return to;
}

/** Naive reference: mean square over the last 199 complete bins of binLength samples (bins not
    yet filled count as silence), in dB with the meter's -200 floor. */
double referenceLevelDb (const float* samples, int numProcessed, int binLength)
{
    const auto completeBins = numProcessed / binLength;
    const auto firstBin = juce::jmax (0, completeBins - 199);
    double sum = 0.0;

    for (int i = firstBin * binLength; i < completeBins * binLength; ++i)
        sum += (double) samples[i] * (double) samples[i];

    const auto mean = sum / (199.0 * binLength);
    return juce::jmax (-200.0, 10.0 * std::log10 (juce::jmax (mean, 1.0e-21)));
}

double dcLevelDb (double value, int completeBins)
{
    return 20.0 * std::log10 (std::abs (value)) + 10.0 * std::log10 (completeBins / 199.0);
}

struct RmsRateCase
{
    double sampleRate;
    int binLength;
};

void PrintTo (const RmsRateCase& testCase, std::ostream* os)
{
    *os << testCase.sampleRate << " Hz";
}

} // namespace

TEST (RmsMeter, ReadsSilenceBeforeAndRightAfterPrepare)
{
    RmsMeter meter;
    EXPECT_EQ (meter.getLevel (0), silenceDb);
    EXPECT_EQ (meter.getLevel (5), silenceDb);

    // Ignored before prepare: nothing to add the samples to yet.
    auto loud = testsignals::constant (2, 50000, 1.0f);
    feed (meter, loud, 0, loud.getNumSamples());
    EXPECT_EQ (meter.getLevel (0), silenceDb);

    meter.prepare (2, 44100.0);
    EXPECT_EQ (meter.getLevel (0), silenceDb);
    EXPECT_EQ (meter.getLevel (1), silenceDb);

    auto quiet = testsignals::constant (2, 44100, 0.0f);
    feed (meter, quiet, 0, quiet.getNumSamples());
    EXPECT_EQ (meter.getLevel (0), silenceDb);
    EXPECT_EQ (meter.getLevel (1), silenceDb);
}

//==============================================================================
class RmsMeterRates : public ::testing::TestWithParam<RmsRateCase>
{
};

// Each bin completes on exactly its binLength-th sample, the bin being filled is left out, and a
// steady level rises by 10 log10 (k / 199) as the bins fill, then holds.
TEST_P (RmsMeterRates, DcRisesBinByBinThenHolds)
{
    const auto [sampleRate, binLength] = GetParam();
    const double values[] = { 1.0, -0.5 };

    juce::AudioBuffer<float> signal (2, 300 * binLength);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (signal.getWritePointer (c), (float) values[c], signal.getNumSamples());

    RmsMeter meter;
    meter.prepare (2, sampleRate);

    int position = 0;

    for (int k = 1; k <= 199; ++k)
    {
        SCOPED_TRACE ("bin " + std::to_string (k));

        position = feedUpTo (meter, signal, position, k * binLength - 1);

        for (int c = 0; c < 2; ++c)
        {
            if (k == 1)
                EXPECT_EQ (meter.getLevel (c), silenceDb);
            else
                EXPECT_NEAR (meter.getLevel (c), dcLevelDb (values[c], k - 1), 1.0e-4);
        }

        position = feedUpTo (meter, signal, position, k * binLength);

        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR (meter.getLevel (c), dcLevelDb (values[c], k), 1.0e-4);
    }

    EXPECT_NEAR (meter.getLevel (0), 0.0, 1.0e-5);

    feedUpTo (meter, signal, position, signal.getNumSamples());
    EXPECT_NEAR (meter.getLevel (0), 0.0, 1.0e-5);
    EXPECT_NEAR (meter.getLevel (1), -6.0206, 1.0e-4);
}

// Four channels with four known levels; each channel is measured on its own.
TEST_P (RmsMeterRates, KnownLevelsPerChannel)
{
    const auto sampleRate = GetParam().sampleRate;
    const auto numSamples = (int) (2.0 * sampleRate);

    juce::AudioBuffer<float> signal (4, numSamples);
    signal.copyFrom (0, 0, testsignals::constant (1, numSamples, 1.0f), 0, 0, numSamples);
    signal.copyFrom (1, 0, testsignals::constant (1, numSamples, -0.25f), 0, 0, numSamples);
    signal.copyFrom (2, 0, testsignals::sine (1, numSamples, sampleRate, 1000.0, 1.0f), 0, 0, numSamples);
    signal.copyFrom (3, 0, testsignals::sine (1, numSamples, sampleRate, 997.0, 0.5f), 0, 0, numSamples);
    const double expectedDb[] = { 0.0, -12.0412, -3.0103, -9.0309 };

    RmsMeter meter;
    meter.prepare (4, sampleRate);

    int position = 0;
    for (const auto seconds : { 1.1, 1.5, 2.0 })
    {
        SCOPED_TRACE ("after " + std::to_string (seconds) + " s");
        position = feedUpTo (meter, signal, position, juce::jmin (numSamples, (int) (seconds * sampleRate)));

        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR (meter.getLevel (c), expectedDb[c], 0.005) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates,
                          RmsMeterRates,
                          ::testing::Values (RmsRateCase { 44100.0, 220 },
                                             RmsRateCase { 48000.0, 240 },
                                             RmsRateCase { 88200.0, 441 },
                                             RmsRateCase { 96000.0, 480 },
                                             RmsRateCase { 22050.0, 110 }),
                          [] (const auto& paramInfo)
                          { return std::to_string ((int) paramInfo.param.sampleRate); });

//==============================================================================
class RmsMeterBlockSplit : public ::testing::TestWithParam<int>
{
};

// Noise whose level changes over time, cut into blocks of the given size: the reading matches
// the naive windowed mean square and is bit for bit the same however the signal is cut.
TEST_P (RmsMeterBlockSplit, MatchesReferenceWhateverTheBlockSize)
{
    const auto blockSize = GetParam();
    constexpr double sampleRate = 44100.0;
    constexpr int numSamples = 77777; // 1.76 s: a partial bin at the end

    auto signal = testsignals::noise (2, numSamples, 8392829, 1.0f);
    for (int i = 0; i < numSamples; ++i)
    {
        signal.setSample (0, i, signal.getSample (0, i) * (0.05f + (float) i / numSamples));
        signal.setSample (1, i, signal.getSample (1, i) * (i % 30000 < 15000 ? 0.1f : 0.8f));
    }

    RmsMeter whole;
    whole.prepare (2, sampleRate);
    feed (whole, signal, 0, numSamples);

    RmsMeter meter;
    meter.prepare (2, sampleRate);

    bool checkedMidway = false;
    testsignals::forEachBlock (numSamples, blockSize, [&] (int start, int length)
                               {
        feed (meter, signal, start, length);
        const auto end = start + length;

        if (! checkedMidway && end >= numSamples / 2)
        {
            checkedMidway = true;
            for (int c = 0; c < 2; ++c)
                EXPECT_NEAR (meter.getLevel (c), referenceLevelDb (signal.getReadPointer (c), end, 220), 1.0e-3)
                    << "channel " << c << " after " << end << " samples";
        } });

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_NEAR (meter.getLevel (c), referenceLevelDb (signal.getReadPointer (c), numSamples, 220), 1.0e-3) << "channel " << c;
        EXPECT_EQ (meter.getLevel (c), whole.getLevel (c)) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, RmsMeterBlockSplit, ::testing::Values (1, 97, 64, 219, 4096, 50000));

//==============================================================================
// A NaN sample silences its channel from the moment its bin is complete until the ring comes back
// to that bin 199 bins later; an infinite one reads +inf for the same span. The other channel
// carries on, and the channel recovers by itself.
TEST (RmsMeter, BadSampleSpoilsItsChannelForJustUnderOneSecond)
{
    struct Case
    {
        const char* name;
        float badSample;
        float expectedDb;
    };

    const Case cases[] = {
        { "NaN", std::numeric_limits<float>::quiet_NaN(), silenceDb },
        { "infinity", std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity() },
    };

    constexpr int binLength = 220;
    constexpr int badBin = 300; // stream bin number: well after the ring is full
    constexpr int badPosition = badBin * binLength + 77;
    const auto steadyDb = (float) (20.0 * std::log10 (0.5));

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);

        auto signal = testsignals::constant (2, (badBin + 260) * binLength, 0.5f);
        signal.setSample (0, badPosition, testCase.badSample);

        RmsMeter meter;
        meter.prepare (2, 44100.0);

        const auto expectChannels = [&] (float channel0Db)
        {
            if (std::isinf (channel0Db))
                EXPECT_EQ (meter.getLevel (0), channel0Db);
            else
                EXPECT_NEAR (meter.getLevel (0), channel0Db, 1.0e-4);

            EXPECT_NEAR (meter.getLevel (1), steadyDb, 1.0e-4);
        };

        // While its bin is being filled, the bad sample is left out.
        auto position = feedUpTo (meter, signal, 0, (badBin + 1) * binLength - 1);
        expectChannels (steadyDb);

        for (int bins = 0; bins < 199; ++bins)
        {
            SCOPED_TRACE ("bins after the bad one: " + std::to_string (bins));
            position = feedUpTo (meter, signal, position, (badBin + 1 + bins) * binLength);
            expectChannels (testCase.expectedDb);
            position = feedUpTo (meter, signal, position, position + binLength - 1);
            expectChannels (testCase.expectedDb);
        }

        // The ring is back at the bad bin, which is emptied as it is entered.
        position = feedUpTo (meter, signal, position, (badBin + 200) * binLength);
        expectChannels (steadyDb);

        feedUpTo (meter, signal, position, signal.getNumSamples());
        expectChannels (steadyDb);
    }
}

// An empty block (the engine passes one whenever the host does) adds nothing.
TEST (RmsMeter, EmptyBlockChangesNothing)
{
    auto signal = testsignals::noise (2, 30000, 3, 0.5f);

    RmsMeter meter, twin;
    meter.prepare (2, 44100.0);
    twin.prepare (2, 44100.0);
    feedUpTo (meter, signal, 0, 20000);
    feedUpTo (twin, signal, 0, 20000);

    for (int i = 0; i < 3; ++i)
        feed (meter, signal, 20000, 0);

    feedUpTo (meter, signal, 20000, 30000);
    feedUpTo (twin, signal, 20000, 30000);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (meter.getLevel (c), twin.getLevel (c)) << "channel " << c;
}

// Any later prepare, with the same or other arguments, forgets everything measured so far.
TEST (RmsMeter, SecondPrepareStartsAfresh)
{
    struct Case
    {
        const char* name;
        int numChannels;
        double sampleRate;
    };

    const Case cases[] = {
        { "same arguments", 2, 44100.0 },
        { "other rate", 2, 48000.0 },
        { "more channels", 3, 44100.0 },
        { "fewer channels", 1, 96000.0 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);

        auto signal = testsignals::noise (3, 60000, 77, 0.7f);

        RmsMeter meter;
        meter.prepare (2, 44100.0);
        feedUpTo (meter, signal, 0, 50000);
        ASSERT_GT (meter.getLevel (0), -10.0f);

        meter.prepare (testCase.numChannels, testCase.sampleRate);

        RmsMeter fresh;
        fresh.prepare (testCase.numChannels, testCase.sampleRate);

        for (int c = 0; c < testCase.numChannels; ++c)
            EXPECT_EQ (meter.getLevel (c), silenceDb) << "channel " << c;

        feedUpTo (meter, signal, 0, 30000);
        feedUpTo (fresh, signal, 0, 30000);

        for (int c = 0; c < testCase.numChannels; ++c)
        {
            EXPECT_EQ (meter.getLevel (c), fresh.getLevel (c)) << "channel " << c;
            EXPECT_NEAR (meter.getLevel (c), referenceLevelDb (signal.getReadPointer (c), 30000, (int) testCase.sampleRate / 200), 1.0e-3)
                << "channel " << c;
        }
    }
}
