#include "PeakMeter.h"
#include "Levels.h"
#include "helpers/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <thread>
#include <vector>

namespace
{
constexpr float silenceDb = -200.0f;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

float holdOf (const PeakMeter& meter)
{
    return meter.peakHoldDb.load();
}

void feed (PeakMeter& meter, juce::AudioBuffer<float>& signal, int start, int length)
{
    const auto block = testsignals::view (signal, start, length);
    meter.process (block, length);
}

/** Feeds signal from 'from' up to 'to' in pieces of a few odd sizes; returns 'to'. */
int feedUpTo (PeakMeter& meter, juce::AudioBuffer<float>& signal, int from, int to)
{
    static constexpr int pieces[] = { 1000, 1, 333, 4096 };
    int piece = 0;

    while (from < to)
    {
        const auto length = juce::jmin (pieces[piece++ % 4], to - from);
        feed (meter, signal, from, length);
        from += length;
    }

    return to;
}

void expectDb (float actual, double expected)
{
    if (std::isinf (expected) || expected <= silenceDb)
        EXPECT_EQ (actual, (float) expected);
    else
        EXPECT_NEAR (actual, expected, 1.0e-4);
}

/** Naive reference: time cut into slots of samplesPerSlot + 2 samples from the start; the hold after
    n samples is the largest magnitude, over the measured channels, in the last 29 completed slots. */
class ReferenceHold
{
public:
    ReferenceHold (const juce::AudioBuffer<float>& signal, int measuredChannels, int samplesPerSlot)
        : slotSpan (samplesPerSlot + 2)
    {
        for (int start = 0; start + slotSpan <= signal.getNumSamples(); start += slotSpan)
        {
            auto peak = 0.0f;

            for (int c = 0; c < measuredChannels; ++c)
                for (int i = start; i < start + slotSpan; ++i)
                    if (std::abs (signal.getSample (c, i)) > peak) // NaN never wins
                        peak = std::abs (signal.getSample (c, i));

            slotPeaks.push_back (peak);
        }
    }

    double holdAfter (int numProcessed) const
    {
        const auto closes = numProcessed / slotSpan;
        auto peak = 0.0f;

        for (int j = juce::jmax (0, closes - 29); j < closes; ++j)
            peak = juce::jmax (peak, slotPeaks[(size_t) j]);

        return peak > 0.0f ? juce::jmax (-200.0, 20.0 * std::log10 ((double) peak)) : -200.0;
    }

    const int slotSpan;

private:
    std::vector<float> slotPeaks;
};

struct PeakRateCase
{
    double sampleRate;
    int samplesPerSlot;
};

struct PeakSplitCase
{
    const char* name;
    bool prepared; // unprepared meters use three-sample slots
    int blockSize;
};

void PrintTo (const PeakRateCase& testCase, std::ostream* os)
{
    *os << testCase.sampleRate << " Hz";
}

void PrintTo (const PeakSplitCase& testCase, std::ostream* os)
{
    *os << testCase.name;
}

} // namespace

//==============================================================================
class PeakMeterRates : public ::testing::TestWithParam<PeakRateCase>
{
};

// A new meter reads -200 until its first slot closes, on the (samplesPerSlot + 2)-th sample.
TEST_P (PeakMeterRates, SlotLengthAndFirstClose)
{
    const auto [sampleRate, samplesPerSlot] = GetParam();
    const auto slotSpan = samplesPerSlot + 2;

    PeakMeter silent;
    silent.prepare (sampleRate, 2);
    EXPECT_EQ (silent.samplesPerSlot, samplesPerSlot);

    auto silence = testsignals::constant (2, 3 * slotSpan, 0.0f);
    for (int close = 1; close <= 3; ++close)
    {
        feed (silent, silence, (close - 1) * slotSpan, slotSpan);
        EXPECT_EQ (holdOf (silent), silenceDb) << "close " << close;
    }

    PeakMeter meter;
    meter.prepare (sampleRate, 2);
    auto fullScale = testsignals::constant (2, 3 * slotSpan, 1.0f);

    auto position = feedUpTo (meter, fullScale, 0, slotSpan - 1);
    EXPECT_EQ (holdOf (meter), silenceDb);

    position = feedUpTo (meter, fullScale, position, slotSpan);
    EXPECT_EQ (holdOf (meter), 0.0f);

    feedUpTo (meter, fullScale, position, 3 * slotSpan);
    EXPECT_EQ (holdOf (meter), 0.0f);
}

// One sample of 0.5 enters the hold when its slot closes and leaves it 29 slot spans later, when
// the ring comes back to its slot.
TEST_P (PeakMeterRates, SingleSampleIsHeldFor29SlotSpans)
{
    const auto [sampleRate, samplesPerSlot] = GetParam();
    const auto slotSpan = samplesPerSlot + 2;

    auto signal = testsignals::constant (2, 31 * slotSpan, 0.0f);
    signal.setSample (1, 7, 0.5f);

    PeakMeter meter;
    meter.prepare (sampleRate, 2);

    auto position = feedUpTo (meter, signal, 0, slotSpan - 1);
    EXPECT_EQ (holdOf (meter), silenceDb);

    for (int close = 1; close <= 29; ++close)
    {
        SCOPED_TRACE ("close " + std::to_string (close));
        position = feedUpTo (meter, signal, position, close * slotSpan);
        EXPECT_NEAR (holdOf (meter), -6.0206, 1.0e-4);
        position = feedUpTo (meter, signal, position, (close + 1) * slotSpan - 1);
        EXPECT_NEAR (holdOf (meter), -6.0206, 1.0e-4);
    }

    feedUpTo (meter, signal, position, 30 * slotSpan);
    EXPECT_EQ (holdOf (meter), silenceDb);
}

INSTANTIATE_TEST_SUITE_P (Rates,
                          PeakMeterRates,
                          ::testing::Values (PeakRateCase { 44100.0, 4411 },
                                             PeakRateCase { 48000.0, 4801 },
                                             PeakRateCase { 88200.0, 8821 },
                                             PeakRateCase { 96000.0, 9601 }),
                          [] (const auto& paramInfo)
                          { return std::to_string ((int) paramInfo.param.sampleRate); });

//==============================================================================
// A single odd sample in a steady background: what the hold reads from the close of its slot for
// 29 spans, and after that.
TEST (PeakMeter, SingleSampleValuesAndNonFiniteSamples)
{
    struct Case
    {
        const char* name;
        float background;
        float sample;
        double heldDb;
        double afterDb;
    };

    const Case cases[] = {
        { "0.5 in silence", 0.0f, 0.5f, -6.0206, silenceDb },
        { "-0.5 in silence", 0.0f, -0.5f, -6.0206, silenceDb },
        { "2.0 in silence", 0.0f, 2.0f, 6.0206, silenceDb },
        { "below the floor", 0.0f, 1.0e-12f, silenceDb, silenceDb },
        { "0.5 over 0.25", 0.25f, 0.5f, -6.0206, -12.0412 },
        { "NaN in silence", 0.0f, notANumber, silenceDb, silenceDb },
        { "NaN in 0.25", -0.25f, notANumber, -12.0412, -12.0412 },
        { "infinity", 0.0f, infinity, infinity, silenceDb },
        { "minus infinity", 0.1f, -infinity, infinity, -20.0 },
    };

    constexpr int slotSpan = 4413; // at 44100 Hz
    constexpr int oddSlot = 3;

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);

        auto signal = testsignals::constant (2, 34 * slotSpan, testCase.background);
        signal.setSample (0, oddSlot * slotSpan + 1000, testCase.sample);
        const auto backgroundDb = std::abs (testCase.background) > 0.0f ? 20.0 * std::log10 (std::abs (testCase.background)) : -200.0;

        PeakMeter meter;
        meter.prepare (44100.0, 2);

        auto position = feedUpTo (meter, signal, 0, (oddSlot + 1) * slotSpan - 1);
        expectDb (holdOf (meter), backgroundDb);

        position = feedUpTo (meter, signal, position, (oddSlot + 1) * slotSpan);
        expectDb (holdOf (meter), testCase.heldDb);

        position = feedUpTo (meter, signal, position, (oddSlot + 30) * slotSpan - 1);
        expectDb (holdOf (meter), testCase.heldDb);

        feedUpTo (meter, signal, position, (oddSlot + 30) * slotSpan);
        expectDb (holdOf (meter), testCase.afterDb);
    }
}

// Below two channels only channel 0 is measured, otherwise channels 0 and 1 and nothing beyond.
TEST (PeakMeter, MeasuresOnlyTheFirstOneOrTwoChannels)
{
    struct Case
    {
        int numChannels;
        int peakChannel;
        bool seen;
    };

    const Case cases[] = {
        { 1, 0, true },
        { 1, 1, false },
        { 2, 0, true },
        { 2, 1, true },
        { 2, 2, false },
        { 3, 2, false },
        { 6, 1, true },
        { 6, 2, false },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE ("channels " + std::to_string (testCase.numChannels) + ", peak on channel " + std::to_string (testCase.peakChannel));

        auto signal = testsignals::constant (3, 2 * 4413, 0.0f);
        signal.setSample (testCase.peakChannel, 10, 0.5f);

        PeakMeter meter;
        meter.prepare (44100.0, testCase.numChannels);
        feedUpTo (meter, signal, 0, signal.getNumSamples());

        expectDb (holdOf (meter), testCase.seen ? -6.0206 : silenceDb);
    }
}

// A call with no samples changes nothing, not even the count towards the next slot close.
TEST (PeakMeter, EmptyCallChangesNothing)
{
    auto signal = testsignals::constant (2, 4413, 0.0f);
    signal.setSample (0, 0, 0.5f);
    juce::AudioBuffer<float> empty (2, 0);

    PeakMeter meter;
    meter.prepare (44100.0, 2);
    feedUpTo (meter, signal, 0, 4412);

    const auto count = meter.slotSampleCount;
    const auto index = meter.slotIndex;

    for (int i = 0; i < 3; ++i)
    {
        meter.process (signal, 0);
        meter.process (empty, 0);
    }

    EXPECT_EQ (meter.slotSampleCount, count);
    EXPECT_EQ (meter.slotIndex, index);
    EXPECT_EQ (holdOf (meter), silenceDb);

    feed (meter, signal, 4412, 1);
    EXPECT_NEAR (holdOf (meter), -6.0206, 1.0e-4);
}

//==============================================================================
class PeakMeterBlockSplit : public ::testing::TestWithParam<PeakSplitCase>
{
};

// Noise in bursts of changing level, with a few NaNs: after every block, of whatever size and
// however many slot closes it holds, the hold matches the naive slot-by-slot computation.
TEST_P (PeakMeterBlockSplit, MatchesReferenceAfterEveryBlock)
{
    const auto& param = GetParam();
    const auto numSamples = param.prepared ? 4 * 44100 : 1000;
    const auto segment = param.prepared ? 3000 : 17;

    auto signal = testsignals::noise (2, numSamples, 8392829, 1.0f);
    juce::Random random (1234);

    for (int start = 0; start < numSamples; start += segment)
        for (int c = 0; c < 2; ++c)
            signal.applyGain (c, start, juce::jmin (segment, numSamples - start), std::pow (10.0f, -3.0f * random.nextFloat()));

    for (int k = 0; k < 20; ++k)
        signal.setSample (random.nextInt (2), random.nextInt (numSamples), notANumber);

    PeakMeter meter;
    if (param.prepared)
        meter.prepare (44100.0, 2);

    const ReferenceHold reference (signal, 2, meter.samplesPerSlot);

    for (int start = 0; start < numSamples; start += param.blockSize)
    {
        const auto end = juce::jmin (start + param.blockSize, numSamples);
        feed (meter, signal, start, end - start);

        const auto expected = reference.holdAfter (end);
        if (expected <= silenceDb)
        {
            ASSERT_EQ (holdOf (meter), silenceDb) << "after " << end << " samples";
        }
        else
        {
            ASSERT_NEAR (holdOf (meter), expected, 1.0e-4) << "after " << end << " samples";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Cases,
                          PeakMeterBlockSplit,
                          ::testing::Values (PeakSplitCase { "unpreparedBlocksOf1", false, 1 },
                                             PeakSplitCase { "unpreparedBlocksOf7", false, 7 },
                                             PeakSplitCase { "unpreparedOneBlock", false, 1000 },
                                             PeakSplitCase { "blocksOf1", true, 1 },
                                             PeakSplitCase { "blocksOf97", true, 97 },
                                             PeakSplitCase { "blocksOf4413", true, 4413 },
                                             PeakSplitCase { "blocksOf100000", true, 100000 }),
                          [] (const auto& paramInfo)
                          { return std::string (paramInfo.param.name); });

//==============================================================================
// prepare only sets the slot length and the channel count: the partial slot, the ring (also
// channel 1's entries while the meter runs in mono) and the held value carry on.
TEST (PeakMeter, RingAndHoldRunOnAcrossPrepare)
{
    auto signal = testsignals::constant (2, 20000, 0.0f);
    signal.setSample (1, 0, 0.5f); // channel 1, slot 0

    PeakMeter meter;
    meter.prepare (44100.0, 2);
    auto position = feedUpTo (meter, signal, 0, 2 * 4413);
    EXPECT_NEAR (holdOf (meter), -6.0206, 1.0e-4);

    // Mono: the hold stays until the next close, which then sees channel 0 only.
    position = feedUpTo (meter, signal, position, position + 1000);
    meter.prepare (44100.0, 1);
    EXPECT_NEAR (holdOf (meter), -6.0206, 1.0e-4);
    position = feedUpTo (meter, signal, position, 3 * 4413 - 1);
    EXPECT_NEAR (holdOf (meter), -6.0206, 1.0e-4);
    position = feedUpTo (meter, signal, position, 3 * 4413);
    EXPECT_EQ (holdOf (meter), silenceDb);

    // Stereo at 48 kHz: the slot under way keeps its count and now closes after 4803 samples;
    // channel 1's old slot 0 is seen again.
    position = feedUpTo (meter, signal, position, position + 2000);
    meter.prepare (48000.0, 2);
    EXPECT_EQ (meter.samplesPerSlot, 4801);
    EXPECT_EQ (holdOf (meter), silenceDb);
    position = feedUpTo (meter, signal, position, 3 * 4413 + 4803 - 1);
    EXPECT_EQ (holdOf (meter), silenceDb);
    feedUpTo (meter, signal, position, 3 * 4413 + 4803);
    EXPECT_NEAR (holdOf (meter), -6.0206, 1.0e-4);
}

// In mono the ring empties only channel 0's entries: a peak that channel 1 left in the ring stays
// there however long the meter runs in mono, and is seen again after the change back to stereo
// until the ring reaches its slot.
TEST (PeakMeter, MonoLeavesChannelOnesSlotsAlone)
{
    constexpr int slotSpan = 4413;
    auto signal = testsignals::constant (2, 61 * slotSpan, 0.0f);
    signal.setSample (1, 5, 0.5f); // channel 1, slot 0

    PeakMeter meter;
    meter.prepare (44100.0, 2);
    auto position = feedUpTo (meter, signal, 0, slotSpan);
    EXPECT_NEAR (holdOf (meter), -6.0206, 1.0e-4);

    // 31 closes in mono: the ring passes slot 0 again.
    meter.prepare (44100.0, 1);
    position = feedUpTo (meter, signal, position, 32 * slotSpan);
    EXPECT_EQ (holdOf (meter), silenceDb);

    meter.prepare (44100.0, 2);
    position = feedUpTo (meter, signal, position, 33 * slotSpan);
    EXPECT_NEAR (holdOf (meter), -6.0206, 1.0e-4);
    position = feedUpTo (meter, signal, position, 60 * slotSpan - 1);
    EXPECT_NEAR (holdOf (meter), -6.0206, 1.0e-4);
    feedUpTo (meter, signal, position, 60 * slotSpan);
    EXPECT_EQ (holdOf (meter), silenceDb);
}

// The meter takes one level per stretch, of the stretch's largest magnitude; that equals the
// highest level of its samples only while the level never falls as the magnitude grows. So
// every float the shortcut relies on is checked, here on the machine's own log10.
TEST (PeakMeterLevels, NeverFallAsTheMagnitudeGrows)
{
    std::uint32_t first, last;
    const auto floor = 1.0e-21f;
    std::memcpy (&first, &floor, sizeof (float));
    std::memcpy (&last, &levels::monotoneLimit, sizeof (float));

    // Four stretches of the floats side by side, each overlapping the next by one float.
    constexpr std::uint32_t numParts = 4;
    const auto partLength = (last - first) / numParts + 1;
    std::atomic<std::uint32_t> firstFall { 0 };
    std::vector<std::thread> parts;

    for (std::uint32_t part = 0; part < numParts; ++part)
    {
        parts.emplace_back ([&, part]
                            {
                                const auto begin = first + part * partLength;
                                const auto end = std::min (last, begin + partLength);
                                float x;
                                std::memcpy (&x, &begin, sizeof (float));
                                auto previous = levels::ofMagnitude (x);

                                for (auto bits = begin + 1; bits <= end; ++bits)
                                {
                                    std::memcpy (&x, &bits, sizeof (float));
                                    const auto level = levels::ofMagnitude (x);

                                    if (level < previous)
                                    {
                                        firstFall.store (bits);
                                        return;
                                    }

                                    previous = level;
                                } });
    }

    for (auto& thread : parts)
        thread.join();

    float fallsAt;
    const auto fallBits = firstFall.load();
    std::memcpy (&fallsAt, &fallBits, sizeof (float));
    EXPECT_EQ (fallBits, 0u) << "the level falls at magnitude " << fallsAt;
}
