/*
 * Feeds the same samples and settings to a production class and to its plain reference, and
 * compares them bit for bit after each block. The engine walk applies one randomly drawn step to
 * both engines before each block; the meter walk and the pair tests do the same with random block
 * lengths for the loudness, RMS and peak meters. State carries over from block to block, so both
 * sides must get the same calls in the same order. Fixed seeds make a failing block come back on
 * the next run.
 */
#include "LimiterEngine.h"
#include "LoudnessMeter.h"
#include "PeakMeter.h"
#include "RmsMeter.h"
#include "helpers/BitComparison.h"
#include "helpers/ComparisonSignals.h"
#include "helpers/EngineComparison.h"
#include "reference/PlainEngine.h"
#include "reference/PlainLoudnessMeter.h"
#include "reference/PlainPeakMeter.h"
#include "reference/PlainRmsMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

/*  The fast paths against the plain transcriptions where the settings keep moving: between
    any two blocks every switch may flip, the oversampling may be rebuilt, the look-ahead and
    the curve may move and the block length jumps. Also the meters' channel groupings, the
    peak meter's stretches across a change of rate, and levels above the range where one
    level per stretch is taken. Every output sample and read-out must keep its bits. */

namespace
{
using bitcomparison::sameBits;
using comparisonsignals::Kind;

struct WalkCase
{
    const char* label;
    Kind signal;
    double sampleRate;
    int numChannels;
    double seconds;
    juce::int64 seed;
};

std::ostream& operator<< (std::ostream& stream, const WalkCase& c)
{
    return stream << c.label;
}

/** One step of the walk, drawn from the seed: what changes before the next block, and its length. */
struct Step
{
    int length = 512;
    // A set bit toggles its switch rather than turning it on: 5 (binary 0101) flips oversampling
    // and the clipper and leaves the other two as they stand.
    int flips = 0; // bit 0 oversampling, 1 compressor, 2 clipper, 3 auto threshold
    bool moveLookahead = false;
    float lookaheadMs = 10.0f;
    bool moveCurve = false;
    float thresholdDb = -0.5f;
    float kneeDb = 0.3f;
    float softness = 0.075f;
};

// Look-ahead and curve values are drawn even when their flag comes out false, and takeStep then
// ignores them. Adding, dropping or reordering a draw gives every seed a different walk.
Step drawStep (juce::Random& random)
{
    static constexpr int lengths[] = { 1, 31, 97, 512, 4096 };
    Step step;
    // One step in four takes a length from 2 to 601, the others one of the five fixed lengths.
    // None may exceed the 4096 that prepareEngine passes to prepare.
    step.length = random.nextInt (4) == 0 ? 2 + random.nextInt (600) : lengths[random.nextInt (5)];

    // One step in three draws a mask from 0 to 15. A drawn 0 flips nothing, so some switch moves
    // in about 5 steps of 16.
    if (random.nextInt (3) == 0)
        step.flips = random.nextInt (16);

    step.moveLookahead = random.nextInt (5) == 0;
    step.lookaheadMs = (float) random.nextInt (1501) * 0.01f;
    step.moveCurve = random.nextInt (4) == 0;
    // Tenths of a decibel from 0 down to -18: a draw of 45 gives -4.5 dB. The knee runs from 0 to
    // 3 dB, the softness from 0 to 0.25.
    step.thresholdDb = -(float) random.nextInt (181) * 0.1f;
    step.kneeDb = (float) random.nextInt (301) * 0.01f;
    step.softness = (float) random.nextInt (101) * 0.0025f;
    return step;
}

// One body serves both engine types, so their starting settings can't drift apart. The release of
// 13 ms is 1.3 times the look-ahead, the ratio takeStep keeps.
template <typename Engine>
void prepareEngine (Engine& engine, const WalkCase& c)
{
    engine.prepare (c.sampleRate, c.numChannels, 4096);
    engine.oversamplingOn = 1;
    engine.setThreshold (-0.5f);
    engine.attackFactor = 1.3f;
    engine.setLookahead (10.0f);
    engine.setRelease (13.0f);
    engine.setClipSoftness (0.075f);
    engine.setKnee (0.3f);
    engine.setPeakDecay (650.0f);
    engine.updateOversampling();
}

template <typename Engine>
void takeStep (Engine& engine, const Step& step)
{
    if ((step.flips & 1) != 0)
    {
        // The subtraction swaps 0 and 1, so it needs a switch that holds nothing else. Only this
        // switch also raises rebuildPending; updateOversampling is not called here as it is in
        // prepareEngine.
        engine.oversamplingOn = 1 - engine.oversamplingOn;
        engine.rebuildPending = 1;
    }

    if ((step.flips & 2) != 0)
        engine.compressorOn = 1 - engine.compressorOn;

    if ((step.flips & 4) != 0)
        engine.clipperOn = 1 - engine.clipperOn;

    if ((step.flips & 8) != 0)
        engine.autoThresholdOn = 1 - engine.autoThresholdOn;

    if (step.moveLookahead)
    {
        engine.setLookahead (step.lookaheadMs);
        engine.setRelease (step.lookaheadMs * 1.3f);
    }

    if (step.moveCurve)
    {
        engine.setThreshold (step.thresholdDb);
        engine.setKnee (step.kneeDb);
        engine.setClipSoftness (step.softness);
    }
}

class EngineWalk : public ::testing::TestWithParam<WalkCase>
{
};
} // namespace

// Nothing is reset between blocks, so settings pile up over the walk and each block also tests
// what the earlier ones left behind in the engines.
TEST_P (EngineWalk, SameBitsWhateverChangesBetweenBlocks)
{
    const auto& c = GetParam();
    const auto numSamples = (int) (c.seconds * c.sampleRate);
    const auto input = comparisonsignals::make (c.signal, c.numChannels, numSamples, c.sampleRate);

    LimiterEngine production;
    reference::PlainEngine plain;
    prepareEngine (production, c);
    prepareEngine (plain, c);

    juce::Random random (c.seed);
    juce::AudioBuffer<float> productionBlock, plainBlock;

    for (int start = 0, b = 0; start < numSamples; ++b)
    {
        const auto step = drawStep (random);
        takeStep (production, step);
        takeStep (plain, step);

        // The last block is cut to what remains. A drawn length is at least 1 and start is below
        // numSamples, so start always advances.
        const auto length = std::min (step.length, numSamples - start);
        comparisonsignals::copySlice (input, start, length, productionBlock);
        // process writes its output over its input, so the plain engine needs its own copy of the
        // slice.
        comparisonsignals::copySlice (input, start, length, plainBlock);

        production.process (productionBlock, length);
        plain.process (plainBlock, length);

        const auto where = "block " + std::to_string (b) + " (" + std::to_string (length) + " samples from " + std::to_string (start) + ")";

        // The assertions end the test at the first block that differs, since differences after
        // that could merely follow from states that have already parted.
        for (int ch = 0; ch < c.numChannels; ++ch)
            ASSERT_TRUE (sameBits (productionBlock.getReadPointer (ch), plainBlock.getReadPointer (ch), length, "output channel " + std::to_string (ch))) << where;

        // A difference in state may reach the output only many blocks later; comparing it here
        // names the block where it arose.
        ASSERT_TRUE (enginecomparison::sameState (production, plain, c.numChannels)) << where;
        ASSERT_TRUE (enginecomparison::sameSettings (production, plain)) << where;
        start += length;
    }
}

// The label becomes part of the test name, so it must be unique here and hold only letters, digits
// and underscores. The length is seconds times rate: special_44k covers 88200 samples.
INSTANTIATE_TEST_SUITE_P (Walks,
                          EngineWalk,
                          ::testing::Values (WalkCase { "pink_48k", Kind::pink, 48000.0, 2, 2.0, 1 },
                                             WalkCase { "special_44k", Kind::special, 44100.0, 2, 2.0, 2 },
                                             WalkCase { "bursts_88k_mono", Kind::bursts, 88200.0, 1, 1.5, 3 },
                                             WalkCase { "comeback_96k", Kind::comeback, 96000.0, 2, 3.4, 4 },
                                             WalkCase { "peaks_176k", Kind::peaks, 176400.0, 2, 0.6, 5 },
                                             WalkCase { "special_192k", Kind::special, 192000.0, 2, 0.8, 6 }),
                          [] (const ::testing::TestParamInfo<WalkCase>& walk)
                          { return std::string (walk.param.label); });

namespace
{
/** A signal that climbs across the range where the peak meter takes one level per stretch:
    noise whose peak grows from -40 dBFS to +60 dBFS, with NaN and infinite samples. */
juce::AudioBuffer<float> climbingNoise (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (8392829);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // The level rises evenly in decibels: the factor is 0.01 at the start (-40 dB), 1
            // after 40 % of the samples (0 dB) and close to 1000 at the end.
            const auto peak = std::pow (10.0f, (-40.0f + 100.0f * (float) i / (float) numSamples) / 20.0f);
            buffer.setSample (ch, i, peak * (2.0f * random.nextFloat() - 1.0f));
        }

        // The NaN falls one sample later in each further channel, the infinity at the same sample
        // in all. For 150000 samples that means 50000, 50001 and so on, then 75000. Both overwrite
        // noise, so they follow the loop.
        buffer.setSample (ch, numSamples / 3 + ch, std::numeric_limits<float>::quiet_NaN());
        buffer.setSample (ch, numSamples / 2, -std::numeric_limits<float>::infinity());
    }

    return buffer;
}

struct MeterWalkCase
{
    const char* label;
    int numChannels;
    double firstRate;
    double secondRate; // the meters are prepared again at this rate halfway
};

std::ostream& operator<< (std::ostream& stream, const MeterWalkCase& c)
{
    return stream << c.label;
}

class MeterWalk : public ::testing::TestWithParam<MeterWalkCase>
{
};
} // namespace

TEST_P (MeterWalk, SameReadOutsAcrossGroupingsRatesAndLevels)
{
    const auto& c = GetParam();
    constexpr int numSamples = 150000;
    const auto input = climbingNoise (c.numChannels, numSamples);

    LoudnessMeter loudness;
    reference::PlainLoudnessMeter plainLoudness;
    RmsMeter rms;
    reference::PlainRmsMeter plainRms;
    PeakMeter peak;
    reference::PlainPeakMeter plainPeak;

    loudness.prepare (c.numChannels, c.firstRate, 4096);
    plainLoudness.prepare (c.numChannels, c.firstRate, 4096);
    rms.prepare (c.numChannels, c.firstRate);
    plainRms.prepare (c.numChannels, c.firstRate);
    // The peak meters take the rate first and the channel count second, the reverse of the others.
    // The two types convert into each other, so a swap could still compile.
    peak.prepare (c.firstRate, c.numChannels);
    plainPeak.prepare (c.firstRate, c.numChannels);

    juce::Random random (77);
    juce::AudioBuffer<float> block;
    std::vector<float> levels ((size_t) c.numChannels);
    bool preparedAgain = false;

    for (int start = 0, b = 0; start < numSamples; ++b)
    {
        // The peak meter keeps its ring and count across a preparation, so the slot being filled
        // may now be longer or shorter than the one it began as.
        if (! preparedAgain && start >= numSamples / 2)
        {
            // Only the peak meters are prepared again; the loudness and RMS meters stay at
            // firstRate to the end. It happens once, ahead of the first block that starts at
            // sample 75000 or later.
            peak.prepare (c.secondRate, c.numChannels);
            plainPeak.prepare (c.secondRate, c.numChannels);
            preparedAgain = true;
        }

        // Half the blocks are drawn from 1 to 40 samples and half from 1 to 4096, the size the
        // loudness meters were prepared for.
        const auto length = std::min (1 + random.nextInt (random.nextBool() ? 40 : 4096), numSamples - start);
        comparisonsignals::copySlice (input, start, length, block);

        loudness.process (block);
        plainLoudness.process (block);
        rms.process (juce::dsp::AudioBlock<float> (block));
        plainRms.process (juce::dsp::AudioBlock<float> (block));
        peak.process (block, length);
        plainPeak.process (block, length);

        const auto where = "block " + std::to_string (b) + " (" + std::to_string (length) + " samples from " + std::to_string (start) + ")";
        ASSERT_TRUE (sameBits (loudness.getLoudness(), plainLoudness.getLoudness(), "loudness")) << where;
        ASSERT_TRUE (sameBits (peak.peakHoldDb.load(), plainPeak.peakHoldDb, "peakHoldDb")) << where;

        // Fills one entry per channel through a raw pointer, so levels must have numChannels
        // entries. Both ways of reading are held to the same plain value.
        rms.getLevels (levels.data());

        for (int ch = 0; ch < c.numChannels; ++ch)
        {
            ASSERT_TRUE (sameBits (rms.getLevel (ch), plainRms.getLevel (ch), "rms channel " + std::to_string (ch))) << where;
            ASSERT_TRUE (sameBits (levels[(size_t) ch], plainRms.getLevel (ch), "rms levels, channel " + std::to_string (ch))) << where;
        }

        start += length;
    }
}

// The rate falls, rises or stays; with equal rates the second preparation still takes place. The
// odd channel counts don't split into pairs.
INSTANTIATE_TEST_SUITE_P (Walks,
                          MeterWalk,
                          ::testing::Values (MeterWalkCase { "stereo_down_in_rate", 2, 96000.0, 44100.0 },
                                             MeterWalkCase { "mono_up_in_rate", 1, 44100.0, 192000.0 },
                                             MeterWalkCase { "three_channels", 3, 48000.0, 48000.0 },
                                             MeterWalkCase { "five_channels", 5, 48000.0, 88200.0 }),
                          [] (const ::testing::TestParamInfo<MeterWalkCase>& walk)
                          { return std::string (walk.param.label); });

namespace
{
struct PairCase
{
    const char* label;
    int numChannels;
    // In ThreeTogetherReadAsAlone the head start goes to the third meter instead of the second.
    int headStart; // samples the second meter gets alone first, so that the two stand apart in their bins
};

std::ostream& operator<< (std::ostream& stream, const PairCase& c)
{
    return stream << c.label;
}

class LoudnessPair : public ::testing::TestWithParam<PairCase>
{
};
} // namespace

// Two meters measured and read in one pass read what each reads measured alone.
TEST_P (LoudnessPair, TogetherReadsAsAlone)
{
    const auto& c = GetParam();
    constexpr double rate = 48000.0;
    constexpr int numSamples = 60000;
    const auto firstInput = comparisonsignals::make (Kind::special, c.numChannels, numSamples, rate);
    const auto secondInput = climbingNoise (c.numChannels, numSamples);

    LoudnessMeter first, second;
    reference::PlainLoudnessMeter plainFirst, plainSecond;

    for (auto* meter : { &first, &second })
        meter->prepare (c.numChannels, rate, 4096);

    for (auto* meter : { &plainFirst, &plainSecond })
        meter->prepare (c.numChannels, rate, 4096);

    if (c.headStart > 0)
    {
        juce::AudioBuffer<float> head (c.numChannels, c.headStart);

        // The head repeats the opening samples of secondInput, which the main loop feeds again
        // from sample 0. Both second meters hear them twice, so they stay comparable while
        // standing headStart samples ahead of the first.
        for (int ch = 0; ch < c.numChannels; ++ch)
            head.copyFrom (ch, 0, secondInput, ch, 0, c.headStart);

        second.process (head);
        plainSecond.process (head);
    }

    juce::Random random (91);
    juce::AudioBuffer<float> firstBlock, secondBlock;

    for (int start = 0, b = 0; start < numSamples; ++b)
    {
        // Draws 0 to 599, so empty blocks occur: the meters are still called and compared, start
        // stays put, and a later draw moves the loop on.
        const auto length = std::min (random.nextInt (600), numSamples - start);
        // The meters get no separate length, so the buffer must have exactly this size. The last
        // argument lets JUCE keep its memory when a block shrinks; the copies below overwrite
        // whatever was left in it.
        firstBlock.setSize (c.numChannels, length, false, false, true);
        secondBlock.setSize (c.numChannels, length, false, false, true);

        for (int ch = 0; ch < c.numChannels; ++ch)
        {
            firstBlock.copyFrom (ch, 0, firstInput, ch, start, length);
            secondBlock.copyFrom (ch, 0, secondInput, ch, start, length);
        }

        // The production meters share one pass while the references run separately on different
        // signals, so anything leaking from one meter into the other would show.
        LoudnessMeter::processTogether (first, firstBlock, second, secondBlock);
        plainFirst.process (firstBlock);
        plainSecond.process (secondBlock);

        const auto where = "block " + std::to_string (b) + " (" + std::to_string (length) + " samples from " + std::to_string (start) + ")";
        ASSERT_TRUE (sameBits (first.getLoudness(), plainFirst.getLoudness(), "first loudness")) << where;
        ASSERT_TRUE (sameBits (second.getLoudness(), plainSecond.getLoudness(), "second loudness")) << where;

        float firstLoudness, secondLoudness;
        LoudnessMeter::getLoudnessTogether (first, second, firstLoudness, secondLoudness);
        ASSERT_TRUE (sameBits (firstLoudness, plainFirst.getLoudness(), "first loudness read together")) << where;
        ASSERT_TRUE (sameBits (secondLoudness, plainSecond.getLoudness(), "second loudness read together")) << where;
        start += length;
    }
}

// Applies to each TEST_P of LoudnessPair, including the one defined below, so the three cases make
// six tests.
INSTANTIATE_TEST_SUITE_P (Pairs,
                          LoudnessPair,
                          ::testing::Values (PairCase { "stereo_in_step", 2, 0 },
                                             PairCase { "stereo_apart", 2, 37 },
                                             PairCase { "mono", 1, 0 }),
                          [] (const ::testing::TestParamInfo<PairCase>& pair)
                          { return std::string (pair.param.label); });

// Three meters, as the processor measures its input, output and matched signal: in one pass
// and read in one pass, each reads what it reads alone; one meter apart from the others
// runs alone.
TEST_P (LoudnessPair, ThreeTogetherReadAsAlone)
{
    const auto& c = GetParam();
    constexpr double rate = 44100.0;
    constexpr int numSamples = 50000;
    const juce::AudioBuffer<float> inputs[] = { comparisonsignals::make (Kind::special, c.numChannels, numSamples, rate),
                                                climbingNoise (c.numChannels, numSamples),
                                                comparisonsignals::make (Kind::bursts, c.numChannels, numSamples, rate) };

    LoudnessMeter meters[3];
    reference::PlainLoudnessMeter plainMeters[3];

    for (int m = 0; m < 3; ++m)
    {
        meters[m].prepare (c.numChannels, rate, 4096);
        plainMeters[m].prepare (c.numChannels, rate, 4096);
    }

    // Only the third meter runs ahead: with 37 samples, meters 0 and 1 stay in step while meter 2
    // stands apart. With 0 all three are in step.
    if (c.headStart > 0)
    {
        juce::AudioBuffer<float> head (c.numChannels, c.headStart);
        // JUCE leaves the samples of a new buffer uninitialised, so without this the head would
        // hold arbitrary values around its single 0.5.
        head.clear();
        head.setSample (0, 0, 0.5f);
        meters[2].process (head);
        plainMeters[2].process (head);
    }

    juce::Random random (92);
    juce::AudioBuffer<float> blocks[3];

    for (int start = 0, b = 0; start < numSamples; ++b)
    {
        const auto length = std::min (random.nextInt (700), numSamples - start);

        for (int m = 0; m < 3; ++m)
        {
            blocks[m].setSize (c.numChannels, length, false, false, true);

            for (int ch = 0; ch < c.numChannels; ++ch)
                blocks[m].copyFrom (ch, 0, inputs[m], ch, start, length);

            plainMeters[m].process (blocks[m]);
        }

        LoudnessMeter::processTogether (meters[0], blocks[0], meters[1], blocks[1], meters[2], blocks[2]);

        float loudness[3];
        LoudnessMeter::getLoudnessTogether (meters[0], meters[1], meters[2], loudness[0], loudness[1], loudness[2]);

        for (int m = 0; m < 3; ++m)
        {
            const auto where = "meter " + std::to_string (m) + ", block " + std::to_string (b) + " (" + std::to_string (length) + " samples from " + std::to_string (start) + ")";
            ASSERT_TRUE (sameBits (loudness[m], plainMeters[m].getLoudness(), "loudness read together")) << where;
            ASSERT_TRUE (sameBits (meters[m].getLoudness(), plainMeters[m].getLoudness(), "loudness")) << where;
        }

        start += length;
    }
}
