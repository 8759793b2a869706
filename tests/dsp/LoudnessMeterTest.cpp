/*
 * Checks the LoudnessMeter read-out against ReferenceLoudness, a slow double-precision computation
 * that sees the whole signal in advance, and against other meters fed the same samples in another
 * way. Signals go in through feed or feedInBlocks, and getLoudness is read after single blocks or
 * at the end. The meter carries filter states, a partly filled bin and a ring of bins from block
 * to block, so most tests aim at those: block boundaries, empty blocks, NaN and a second prepare.
 * Meters under comparison must receive the same samples since their last prepare.
 */
#include "LoudnessMeter.h"
#include "helpers/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <vector>

namespace
{
constexpr float silenceDb = -200.0f;

// A length of 0 is allowed and delivers an empty block.
void feed (LoudnessMeter& meter, juce::AudioBuffer<float>& signal, int start, int length)
{
    const auto block = testsignals::view (signal, start, length);
    meter.process (block);
}

void feedInBlocks (LoudnessMeter& meter, juce::AudioBuffer<float>& signal, int blockSize)
{
    // The final block is shorter when blockSize does not divide the signal length.
    testsignals::forEachBlock (signal.getNumSamples(), blockSize, [&] (int start, int length)
                               { feed (meter, signal, start, length); });
}

/** Direct-form biquad (or first-order section with b2 = a2 = 0) in double precision. */
struct Section
{
    // Coefficients are already divided by a0. a1 and a2 carry the sign of the denominator, so
    // apply subtracts them.
    double b0, b1, b2, a1, a2;

    std::vector<double> apply (const std::vector<double>& x) const
    {
        std::vector<double> y (x.size());
        // Each call starts from cleared history, so one Section can filter several channels
        // without carrying anything over between them.
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

        for (size_t i = 0; i < x.size(); ++i)
        {
            y[i] = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            // The older values have to be shifted before the newer ones are overwritten, otherwise
            // both delays would hold the same sample.
            x2 = x1;
            x1 = x[i];
            y2 = y1;
            y1 = y[i];
        }

        return y;
    }
};

/** 60 Hz first-order high-pass by the bilinear transform with pre-warping. */
Section referenceHighPass (double sampleRate)
{
    // The tangent cancels the frequency warping of the bilinear transform, so the -3 dB point lies
    // at 60 Hz at any sample rate. At 44100 Hz k is about 0.00427 and a1 about -0.9915. b0 and b1
    // add up to zero, so a constant offset is removed entirely.
    const auto k = std::tan (juce::MathConstants<double>::pi * 60.0 / sampleRate);
    return { 1.0 / (1.0 + k), -1.0 / (1.0 + k), 0.0, (k - 1.0) / (k + 1.0), 0.0 };
}

/** High shelf at 1500 Hz, Q 0.707, linear gain 1.585, after the Audio EQ Cookbook. */
Section referenceHighShelf (double sampleRate)
{
    // The cookbook's amplitude is the square root of the linear gain, because the shelf reaches
    // its square: 1.259 squared is 1.585, or +4 dB.
    const auto a = std::sqrt (1.585);
    const auto w0 = juce::MathConstants<double>::twoPi * 1500.0 / sampleRate;
    const auto cosW0 = std::cos (w0);
    // This is 2 sqrt(a) alpha with alpha = sin(w0) / (2 Q); the two factors of 2 cancel.
    const auto twoSqrtAAlpha = std::sin (w0) * std::sqrt (a) / 0.707;

    const auto a0 = (a + 1.0) - (a - 1.0) * cosW0 + twoSqrtAAlpha;

    return { a * ((a + 1.0) + (a - 1.0) * cosW0 + twoSqrtAAlpha) / a0,
             -2.0 * a * ((a - 1.0) + (a + 1.0) * cosW0) / a0,
             a * ((a + 1.0) + (a - 1.0) * cosW0 - twoSqrtAAlpha) / a0,
             2.0 * ((a - 1.0) - (a + 1.0) * cosW0) / a0,
             ((a + 1.0) - (a - 1.0) * cosW0 - twoSqrtAAlpha) / a0 };
}

/** The read-out worked out naively in double: per channel the mean square of the (weighted or
    raw) signal over the last 599 complete bins of 5 ms, bins not yet filled counting as silence;
    channels added, the fifth and sixth 1.4 times; 10 log10 of that minus 0.621. */
class ReferenceLoudness
{
public:
    // The cast applies to the rate before the integer division, so 44100 Hz gives 220 samples and
    // not 220.5.
    ReferenceLoudness (const juce::AudioBuffer<float>& signal, double sampleRate, bool weighted)
        : binLength ((int) sampleRate / 200)
    {
        const auto highPass = referenceHighPass (sampleRate);
        const auto highShelf = referenceHighShelf (sampleRate);

        for (int c = 0; c < signal.getNumChannels(); ++c)
        {
            std::vector<double> x (signal.getReadPointer (c), signal.getReadPointer (c) + signal.getNumSamples());

            if (weighted)
                x = highShelf.apply (highPass.apply (x));

            // Entry i holds the sum of the first i squares. The extra leading zero lets energy
            // subtract two entries for any range, including one that starts at 0 or is empty.
            std::vector<double> prefix (x.size() + 1, 0.0);
            for (size_t i = 0; i < x.size(); ++i)
                prefix[i + 1] = prefix[i] + x[i] * x[i];

            energyPrefix.push_back (std::move (prefix));
        }
    }

    /** Sum of squares of channel c over samples [begin, end). */
    double energy (int c, int begin, int end) const
    {
        // Needs 0 <= begin <= end <= the signal length; nothing is checked here.
        return energyPrefix[(size_t) c][(size_t) end] - energyPrefix[(size_t) c][(size_t) begin];
    }

    double loudnessAfter (int numProcessed) const
    {
        // Samples of an unfinished bin are left out, so the result only changes when a bin
        // completes.
        const auto completeBins = numProcessed / binLength;
        // After 149940 samples at 44100 Hz, 681 bins are complete and the window starts at bin 82.
        // Up to 599 bins it starts at 0.
        const auto firstBin = juce::jmax (0, completeBins - 599);
        double sum = 0.0;

        for (int c = 0; c < (int) energyPrefix.size(); ++c)
        {
            // The divisor stays at 599 bins even while fewer are filled. A steady tone therefore
            // reads low at first: after one second at 48 kHz, 200 of 599 bins give 4.8 dB less
            // than the final value.
            const auto meanSquare = energy (c, firstBin * binLength, completeBins * binLength) / (599.0 * binLength);
            // The tiny minimum keeps the logarithm away from zero. It lies so low that even eight
            // silent channels add up to about -201 dB, which the final limit turns into -200.
            sum += (c == 4 || c == 5 ? 1.4 : 1.0) * juce::jmax (meanSquare, 1.0e-21);
        }

        return juce::jmax (-200.0, 10.0 * std::log10 (sum) - 0.621);
    }

    const int binLength;

private:
    std::vector<std::vector<double>> energyPrefix;
};

/** Noise of a different level on every channel, 6 dB louder in its second half. */
juce::AudioBuffer<float> varyingNoise (int numChannels, int numSamples, juce::int64 seed)
{
    auto signal = testsignals::noise (numChannels, numSamples, seed, 1.0f);

    for (int c = 0; c < numChannels; ++c)
    {
        // The first channel gets 0.8, the second 0.4 and so on, so swapped or missing channels
        // change the sum. The level step half-way makes it matter which bins are inside the
        // window.
        const auto gain = 0.8f / (float) (c + 1);
        signal.applyGain (c, 0, numSamples / 2, 0.5f * gain);
        // The subtraction gives the second half the extra sample when the count is odd.
        signal.applyGain (c, numSamples / 2, numSamples - numSamples / 2, gain);
    }

    return signal;
}

struct ReferenceCase
{
    const char* name;
    double sampleRate;
    int numChannels;
    int blockSize;
};

struct WeightingCase
{
    double sampleRate;
    double frequency;
    double expectedDb; // weighted minus unweighted reading
    double toleranceDb;
};

// GoogleTest finds PrintTo through argument-dependent lookup, so it has to stay in the namespace
// of the type it prints. Without it a failure message shows the raw bytes of the parameter.
void PrintTo (const ReferenceCase& testCase, std::ostream* os)
{
    *os << testCase.name;
}

void PrintTo (const WeightingCase& testCase, std::ostream* os)
{
    *os << testCase.frequency << " Hz at " << testCase.sampleRate << " Hz";
}

} // namespace

TEST (LoudnessMeter, ReadsSilenceBeforeAndRightAfterPrepare)
{
    LoudnessMeter meter;
    EXPECT_EQ (meter.getLoudness(), silenceDb);

    // Ignored before prepare.
    auto loud = testsignals::sine (2, 4096, 44100.0, 1000.0, 1.0f);
    meter.process (loud);
    EXPECT_EQ (meter.getLoudness(), silenceDb);

    // The loud block sent before this call must leave no trace, neither now nor after the second
    // of silence that follows.
    meter.prepare (2, 44100.0, 512);
    EXPECT_EQ (meter.getLoudness(), silenceDb);

    auto quiet = testsignals::constant (2, 44100, 0.0f);
    feedInBlocks (meter, quiet, 512);
    EXPECT_EQ (meter.getLoudness(), silenceDb);
}

//==============================================================================
class LoudnessMeterReference : public ::testing::TestWithParam<ReferenceCase>
{
};

// After every block, over the rise of the first three seconds and beyond, the read-out matches
// the naive weighted, windowed and channel-summed mean square.
TEST_P (LoudnessMeterReference, FollowsTheNaiveComputationBlockByBlock)
{
    const auto& param = GetParam();
    // 3.4 s is longer than the 2.995 s that 599 bins span, so the last part of the run also tests
    // old bins dropping out.
    auto signal = varyingNoise (param.numChannels, (int) (3.4 * param.sampleRate), 4711);
    const ReferenceLoudness reference (signal, param.sampleRate, true);

    LoudnessMeter meter;
    meter.prepare (param.numChannels, param.sampleRate, param.blockSize);

    for (int start = 0; start < signal.getNumSamples(); start += param.blockSize)
    {
        const auto end = juce::jmin (start + param.blockSize, signal.getNumSamples());
        feed (meter, signal, start, end - start);
        ASSERT_NEAR (meter.getLoudness(), reference.loudnessAfter (end), 0.005) << "after " << end << " samples";
    }
}

// The block sizes are no multiples of the bin lengths, so bins straddle block boundaries. The
// layout with eight channels also covers the seventh and eighth, which count 1.0 again after the
// 1.4 of the two before them.
INSTANTIATE_TEST_SUITE_P (Layouts,
                          LoudnessMeterReference,
                          ::testing::Values (ReferenceCase { "mono44100", 44100.0, 1, 512 },
                                             ReferenceCase { "stereo48000", 48000.0, 2, 333 },
                                             ReferenceCase { "sixChannels44100", 44100.0, 6, 1024 },
                                             ReferenceCase { "eightChannels96000", 96000.0, 8, 4096 }),
                          [] (const auto& paramInfo)
                          { return std::string (paramInfo.param.name); });

// The first bin completes on its binLength-th sample, and the read-out divides by 599 bins.
TEST (LoudnessMeter, DividesBy599BinsOfFiveMilliseconds)
{
    struct Case
    {
        double sampleRate;
        int binLength;
        double divisor;
    };

    // The divisors are written out, 599 x 220 = 131780 and 599 x 240 = 143760, so this test does
    // not depend on the window arithmetic inside loudnessAfter.
    for (const auto& testCase : { Case { 44100.0, 220, 131780.0 }, Case { 48000.0, 240, 143760.0 } })
    {
        SCOPED_TRACE (testCase.sampleRate);

        auto signal = testsignals::noise (1, 1000, 99, 0.9f);
        const ReferenceLoudness reference (signal, testCase.sampleRate, true);

        LoudnessMeter meter;
        meter.prepare (1, testCase.sampleRate, 512);

        // One sample short of a full bin must still read as silence; the single sample fed next
        // completes it.
        feed (meter, signal, 0, testCase.binLength - 1);
        EXPECT_EQ (meter.getLoudness(), silenceDb);

        feed (meter, signal, testCase.binLength - 1, 1);
        const auto expected = 10.0 * std::log10 (reference.energy (0, 0, testCase.binLength) / testCase.divisor) - 0.621;
        EXPECT_NEAR (meter.getLoudness(), expected, 1.0e-3);
    }
}

//==============================================================================
class LoudnessMeterRates : public ::testing::TestWithParam<double>
{
};

// A full-scale 1 kHz sine: the weighting adds about 0.65 dB to its -3.01 dB, and a second channel
// adds its mean square rather than averaging it in.
TEST_P (LoudnessMeterRates, FullScaleSineMonoAndStereo)
{
    const auto sampleRate = GetParam();
    // 3.2 s fills all 599 bins, so the reading has stopped rising.
    const auto numSamples = (int) (3.2 * sampleRate);

    float readings[2] {};

    for (int numChannels = 1; numChannels <= 2; ++numChannels)
    {
        auto signal = testsignals::sine (numChannels, numSamples, sampleRate, 1000.0, 1.0f);
        LoudnessMeter meter;
        meter.prepare (numChannels, sampleRate, 512);
        feedInBlocks (meter, signal, 512);
        readings[numChannels - 1] = meter.getLoudness();
    }

    // -3.01 dB for the sine plus 0.65 dB of weighting minus the 0.621 offset makes -2.98.
    EXPECT_NEAR (readings[0], -2.98, 0.01);
    EXPECT_NEAR (readings[1], 0.03, 0.01);
    // Errors common to both readings cancel in the difference, which allows a much tighter
    // tolerance than the absolute values.
    EXPECT_NEAR (readings[1] - readings[0], 10.0 * std::log10 (2.0), 1.0e-3);
}

INSTANTIATE_TEST_SUITE_P (Rates, LoudnessMeterRates, ::testing::Values (44100.0, 48000.0));

//==============================================================================
class LoudnessMeterWeighting : public ::testing::TestWithParam<WeightingCase>
{
};

TEST_P (LoudnessMeterWeighting, SineAgainstUnweightedReading)
{
    const auto& param = GetParam();
    auto signal = testsignals::sine (1, (int) (3.2 * param.sampleRate), param.sampleRate, param.frequency, 0.5f);
    // The unweighted reference uses the same window and the same 0.621 offset, so the difference
    // below contains nothing but the filters' gain.
    const ReferenceLoudness unweighted (signal, param.sampleRate, false);

    LoudnessMeter meter;
    meter.prepare (1, param.sampleRate, 1024);
    feedInBlocks (meter, signal, 1024);

    EXPECT_NEAR (meter.getLoudness() - unweighted.loudnessAfter (signal.getNumSamples()), param.expectedDb, param.toleranceDb);
}

// Below the shelf the high-pass dominates with -10 log10 (1 + (60/f)^2): -10 dB at 20 Hz, -3 dB at
// 60 Hz and -1.3 dB at 100 Hz. The shelf adds half of its 4 dB at 1500 Hz and practically all of
// it at 10 kHz.
INSTANTIATE_TEST_SUITE_P (Frequencies,
                          LoudnessMeterWeighting,
                          ::testing::Values (WeightingCase { 44100.0, 20.0, -10.0, 0.1 },
                                             WeightingCase { 44100.0, 60.0, -3.0, 0.1 },
                                             WeightingCase { 44100.0, 100.0, -1.3, 0.1 },
                                             WeightingCase { 44100.0, 1000.0, 0.65, 0.1 },
                                             WeightingCase { 44100.0, 1500.0, 2.0, 0.1 },
                                             WeightingCase { 44100.0, 10000.0, 4.0, 0.1 },
                                             WeightingCase { 48000.0, 20.0, -10.0, 0.1 },
                                             WeightingCase { 48000.0, 10000.0, 4.0, 0.1 }),
                          [] (const auto& paramInfo)
                          {
                              // Test names must be unique and may hold only letters, digits and
                              // underscores. The rate is included because some frequencies occur
                              // at both rates, and the casts avoid a decimal point.
                              return std::to_string ((int) paramInfo.param.sampleRate) + "Hz_" + std::to_string ((int) paramInfo.param.frequency) + "Hz";
                          });

//==============================================================================
// The same signal on one channel of six: the fifth and sixth count 1.4 times (+1.46 dB), the
// fourth does not; on all six it reads 10 log10 (4 + 2 x 1.4) above one channel.
TEST (LoudnessMeter, FifthAndSixthChannelsCountMore)
{
    constexpr double sampleRate = 48000.0;
    // At 0.6 s the window is only partly filled, but equally so in every reading, so the
    // differences are unaffected.
    auto tone = testsignals::sine (1, (int) (0.6 * sampleRate), sampleRate, 440.0, 0.5f);

    const auto readWith = [&] (std::initializer_list<int> activeChannels)
    {
        juce::AudioBuffer<float> signal (6, tone.getNumSamples());
        // A new AudioBuffer is not zeroed, and the channels left out of the list have to be
        // silent.
        signal.clear();

        for (const auto c : activeChannels)
            signal.copyFrom (c, 0, tone, 0, 0, tone.getNumSamples());

        LoudnessMeter meter;
        meter.prepare (6, sampleRate, 480);
        feedInBlocks (meter, signal, 480);
        return (double) meter.getLoudness();
    };

    const auto alone = readWith ({ 0 });
    const auto surroundDb = 10.0 * std::log10 (1.4);

    EXPECT_NEAR (readWith ({ 1 }) - alone, 0.0, 1.0e-4);
    EXPECT_NEAR (readWith ({ 2 }) - alone, 0.0, 1.0e-4);
    EXPECT_NEAR (readWith ({ 3 }) - alone, 0.0, 1.0e-4);
    EXPECT_NEAR (readWith ({ 4 }) - alone, surroundDb, 1.0e-4);
    EXPECT_NEAR (readWith ({ 5 }) - alone, surroundDb, 1.0e-4);
    // Four channels count once and two 1.4 times, so the power is 6.8 times that of one channel,
    // or +8.33 dB.
    EXPECT_NEAR (readWith ({ 0, 1, 2, 3, 4, 5 }) - alone, 10.0 * std::log10 (6.8), 1.0e-4);
}

//==============================================================================
class LoudnessMeterBlockSplit : public ::testing::TestWithParam<int>
{
};

// Partial bins and filter states carry over between blocks of any size.
TEST_P (LoudnessMeterBlockSplit, SameReadingWhateverTheBlockSize)
{
    constexpr double sampleRate = 44100.0;
    auto signal = varyingNoise (2, (int) (3.3 * sampleRate), 31337);
    // The 50 Hz tone lies below the high-pass corner, where the output depends strongly on the
    // filter's memory, so a state lost between blocks would show.
    signal.addFrom (0, 0, testsignals::sine (1, signal.getNumSamples(), sampleRate, 50.0, 0.5f), 0, 0, signal.getNumSamples());

    LoudnessMeter baseline;
    baseline.prepare (2, sampleRate, 512);
    feedInBlocks (baseline, signal, 512);

    const auto blockSize = GetParam();
    LoudnessMeter meter;
    // Announcing at most 4096 samples means that the 20000 case sends blocks far longer than
    // prepare was told to expect.
    meter.prepare (2, sampleRate, juce::jmin (blockSize, 4096));
    feedInBlocks (meter, signal, blockSize);

    EXPECT_NEAR (meter.getLoudness(), baseline.getLoudness(), 1.0e-4);
}

// 219 is one less than the bin length at 44100 Hz, so the boundary moves through the bin by one
// sample per block.
INSTANTIATE_TEST_SUITE_P (BlockSizes, LoudnessMeterBlockSplit, ::testing::Values (1, 97, 64, 219, 4096, 20000));

//==============================================================================
// A NaN spoils its channel's filters only for the rest of its block; the spoiled bins drop the
// channel from the read-out (it counts as silence) until the ring has overwritten them, at most
// about three seconds, and the other channel counts on as before.
TEST (LoudnessMeter, NaNDropsItsChannelForAtMostThreeSeconds)
{
    constexpr double sampleRate = 44100.0;
    constexpr int binLength = 220;
    constexpr int blockSize = 512;
    constexpr int nanBlock = 43; // about half a second in
    // Position 22116 falls in bin 100, and the block it belongs to ends in bin 102.
    constexpr int nanPosition = nanBlock * blockSize + 100;

    auto clean = varyingNoise (2, (int) (3.8 * sampleRate), 2024);
    auto spoilt = clean;
    spoilt.setSample (0, nanPosition, std::numeric_limits<float>::quiet_NaN());

    // Holds only the second channel, whose reading is what should remain while the first is
    // dropped. Both channels have weight 1, so the change of index does not matter.
    juce::AudioBuffer<float> otherChannelOnly (1, clean.getNumSamples());
    otherChannelOnly.copyFrom (0, 0, clean, 1, 0, clean.getNumSamples());

    LoudnessMeter meter, cleanMeter, otherChannelMeter;
    meter.prepare (2, sampleRate, blockSize);
    cleanMeter.prepare (2, sampleRate, blockSize);
    otherChannelMeter.prepare (1, sampleRate, blockSize);

    const auto firstSpoiltBin = nanPosition / binLength;
    const auto lastSpoiltBin = ((nanBlock + 1) * blockSize - 1) / binLength;
    const auto droppedFrom = (firstSpoiltBin + 1) * binLength;   // the first spoilt bin is complete
    // The window covers the last 599 complete bins, so bin 102 is out once 702 bins are complete:
    // 702 x 220 = 154440 samples.
    const auto droppedUntil = (lastSpoiltBin + 600) * binLength; // the ring has left the last one behind
    ASSERT_LE (droppedUntil - droppedFrom, (int) (3.0 * sampleRate) + blockSize);

    int blocksAfterRecovery = 0;

    for (int start = 0; start < clean.getNumSamples(); start += blockSize)
    {
        const auto end = juce::jmin (start + blockSize, clean.getNumSamples());
        feed (meter, spoilt, start, end - start);
        feed (cleanMeter, clean, start, end - start);
        feed (otherChannelMeter, otherChannelOnly, start, end - start);

        const auto reading = meter.getLoudness();
        ASSERT_FALSE (std::isnan (reading)) << "after " << end << " samples";

        if (end < droppedFrom)
        {
            // Exact equality: before the first spoilt bin completes, both meters have handled
            // identical samples.
            ASSERT_EQ (reading, cleanMeter.getLoudness()) << "after " << end << " samples";
        }
        else if (end < droppedUntil)
        {
            ASSERT_NEAR (reading, otherChannelMeter.getLoudness(), 1.0e-4) << "after " << end << " samples";
        }
        else
        {
            // Only the short restart of the cleared filters differs from the clean run.
            ++blocksAfterRecovery;
            ASSERT_NEAR (reading, cleanMeter.getLoudness(), 0.02) << "after " << end << " samples";
        }
    }

    // Makes sure the signal was long enough to reach the last branch, so a recovery that was never
    // exercised cannot pass unnoticed.
    EXPECT_GT (blocksAfterRecovery, 10);
}

// An empty block (hosts may send one) adds nothing and leaves the filters as they are.
TEST (LoudnessMeter, EmptyBlockChangesNothing)
{
    auto signal = varyingNoise (2, 30000, 3);

    LoudnessMeter meter, twin;
    meter.prepare (2, 44100.0, 512);
    twin.prepare (2, 44100.0, 512);
    // 20000 samples end 200 samples into a bin, so the empty blocks arrive while a partial bin is
    // pending and must leave that alone too.
    feed (meter, signal, 0, 20000);
    feed (twin, signal, 0, 20000);

    for (int i = 0; i < 3; ++i)
        feed (meter, signal, 20000, 0);

    EXPECT_EQ (meter.getLoudness(), twin.getLoudness());

    // Feeding on is needed to expose a disturbed filter state or partial bin, which the reading
    // just taken would not show.
    feed (meter, signal, 20000, 10000);
    feed (twin, signal, 20000, 10000);
    EXPECT_EQ (meter.getLoudness(), twin.getLoudness());
}

// Any later prepare forgets the bins and clears the filters: the meter then reads exactly what a
// fresh one reads.
TEST (LoudnessMeter, SecondPrepareStartsAfresh)
{
    struct Case
    {
        const char* name;
        int numChannels;
        double sampleRate;
        int blockSize;
    };

    // Identical arguments are included because a prepare that returned early when nothing had
    // changed would keep the old bins.
    const Case cases[] = {
        { "same arguments", 2, 44100.0, 512 },
        { "other block size", 2, 44100.0, 256 },
        { "other rate", 2, 48000.0, 512 },
        { "other channel count", 1, 44100.0, 512 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);

        auto before = varyingNoise (2, 60000, 5);
        LoudnessMeter meter;
        meter.prepare (2, 44100.0, 512);
        feedInBlocks (meter, before, 512);
        // Confirms that there is something to forget; otherwise the silence expected after prepare
        // would prove nothing.
        ASSERT_GT (meter.getLoudness(), -30.0f);

        meter.prepare (testCase.numChannels, testCase.sampleRate, testCase.blockSize);
        EXPECT_EQ (meter.getLoudness(), silenceDb);

        LoudnessMeter fresh;
        fresh.prepare (testCase.numChannels, testCase.sampleRate, testCase.blockSize);

        auto after = varyingNoise (testCase.numChannels, 30000, 6);
        feedInBlocks (meter, after, testCase.blockSize);
        feedInBlocks (fresh, after, testCase.blockSize);
        // Exact equality, since both meters have run the same arithmetic on the same samples from
        // a cleared state.
        EXPECT_EQ (meter.getLoudness(), fresh.getLoudness());
    }
}
