/*
 * Two tables of cases drive two parameterised tests, one for the engine and one for the three
 * meters. An engine case passes through configure, then block by block through process, with
 * applyChange at most once, halfway through the list of blocks. The set-up helpers are templates,
 * so a production engine and its plain counterpart go through one and the same sequence of calls.
 * Settings are compared after set-up, after a change and at the end, output and state after each
 * block. The meter test has no change in mid-run and compares read-outs only.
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
#include <atomic>
#include <string>
#include <vector>

/*  The production engine and meters against their plain transcriptions: both get the same
    calls and the same blocks, and every output sample, detector, tracker and read-out must
    have the same bits after every block. */

namespace
{
using bitcomparison::sameBits;
using comparisonsignals::Kind;
using enginecomparison::sameSettings;
using enginecomparison::sameState;

/** What changes between two blocks in the middle of a run, in both engines alike. */
enum class Change
{
    none,
    toggleOversampling,
    moveLookahead,
    switchCompressor,
    switchClipper,
    switchAutoThreshold,
    newCurve,      // threshold, knee and softness at once
    newBlockShape, // a new prepare with another block size, then the setters again
    newRate        // a new prepare at another rate, then the setters again
};

// The defaults describe one ordinary run, and a table entry overrides only what it is about.
// Changing a default therefore changes the many entries that leave that field alone.
struct EngineCase
{
    std::string label;
    Kind signal = Kind::pink;
    double sampleRate = 48000.0;
    std::vector<int> blocks { 512 };
    int numChannels = 2;
    double seconds = 0.4;
    float thresholdDb = -0.5f;
    float lookaheadMs = 10.0f;
    float kneeDb = 0.3f;
    float softnessPercent = 30.0f;
    // This and the three switches below must be 0 or 1, because applyChange flips them with 1 -
    // value.
    int oversampling = 0;
    int compressor = 1;
    int clipper = 1;
    int autoThreshold = 0;
    Change change = Change::none;
    int preparedBlockSize = 0; // 0: the longest block of the pattern
};

// gtest prints the parameter of a failing case through this operator; without it the message would
// show raw bytes.
std::ostream& operator<< (std::ostream& stream, const EngineCase& c)
{
    return stream << c.label;
}

// The pattern must not be empty, or the result of max_element could not be dereferenced. { 1, 31,
// 97, 512, 4096, 13, 0, 600 } gives 4096, while { 1500, 97 } with preparedBlockSize 512 gives 512.
int preparedBlockSize (const EngineCase& c)
{
    return c.preparedBlockSize > 0 ? c.preparedBlockSize : *std::max_element (c.blocks.begin(), c.blocks.end());
}

/** The setters in the order the processor calls them after a preparation. */
template <typename Engine>
void applySettings (Engine& engine, const EngineCase& c, float lookaheadMs)
{
    engine.setThreshold (c.thresholdDb);
    engine.attackFactor = 1.3f;
    engine.setLookahead (lookaheadMs);
    // The release follows the lookahead: 10 ms gives 13 ms, and a lookahead of 0 gives a release
    // of 0.
    engine.setRelease (lookaheadMs * 1.3f);
    // Maps 0 to 100 percent onto 0 to 0.25, so the default of 30 percent becomes 0.075.
    engine.setClipSoftness (c.softnessPercent * 0.0025f);
    engine.setKnee (c.kneeDb);
    engine.setPeakDecay (650.0f);
    engine.updateOversampling();
}

template <typename Engine>
void configure (Engine& engine, const EngineCase& c)
{
    engine.prepare (c.sampleRate, c.numChannels, preparedBlockSize (c));
    // Set ahead of applySettings, so the flag already has the case's value when updateOversampling
    // runs there as the last step.
    engine.oversamplingOn = c.oversampling;
    applySettings (engine, c, c.lookaheadMs);
    engine.autoThresholdOn = c.autoThreshold;
    engine.compressorOn = c.compressor;
    engine.clipperOn = c.clipper;
}

template <typename Engine>
void applyChange (Engine& engine, const EngineCase& c)
{
    switch (c.change)
    {
        case Change::none:
            break;
        case Change::toggleOversampling:
            // Unlike configure, this makes no call to updateOversampling; the engine only gets the
            // new flag and the pending mark, and both engines must deal with them alike.
            engine.oversamplingOn = 1 - c.oversampling;
            engine.rebuildPending = 1;
            break;
        case Change::moveLookahead:
            // The target always differs from the case's own value: 10 and 15 ms go to 2.5, while 0
            // and 5 ms go to 15. setRelease is not called again here.
            engine.setLookahead (c.lookaheadMs > 5.0f ? 2.5f : 15.0f);
            break;
        case Change::switchCompressor:
            engine.compressorOn = 1 - c.compressor;
            break;
        case Change::switchClipper:
            engine.clipperOn = 1 - c.clipper;
            break;
        case Change::switchAutoThreshold:
            engine.autoThresholdOn = 1 - c.autoThreshold;
            break;
        case Change::newCurve:
            // With the defaults this moves the threshold from -0.5 to -6, the knee from 0.3 to 3
            // and the softness from 0.075 to 0.25, the value that 100 percent gives in
            // applySettings.
            engine.setThreshold (-6.0f);
            engine.setKnee (3.0f);
            engine.setClipSoftness (0.25f);
            break;
        case Change::newBlockShape:
            // For the change cases, with blocks of 256 and 97, the prepared size goes from 256 to
            // 512. The auto threshold, compressor and clipper switches are not set again, so both
            // engines must treat them the same way across prepare.
            engine.prepare (c.sampleRate, c.numChannels, preparedBlockSize (c) * 2);
            applySettings (engine, c, c.lookaheadMs);
            break;
        case Change::newRate:
            // Only the engine's rate doubles, for example from 48000 to 96000. The input is not
            // made anew, so the same samples simply run on.
            engine.prepare (c.sampleRate * 2.0, c.numChannels, preparedBlockSize (c));
            applySettings (engine, c, c.lookaheadMs);
            break;
    }
}

std::vector<EngineCase> engineCases()
{
    std::vector<EngineCase> cases;
    // Each call starts from a fresh EngineCase, so nothing that one entry adjusts leaks into the
    // next. The label becomes part of the gtest name and must be unique and made of letters,
    // digits and underscores.
    const auto add = [&cases] (std::string label, auto&& adjust)
    {
        EngineCase c;
        c.label = std::move (label);
        adjust (c);
        cases.push_back (c);
    };

    // Kind::decay and Kind::comeback are left out here and have entries of their own further down,
    // with longer runs of 2.5 and 3.4 seconds.
    for (const auto kind : { Kind::tone, Kind::pink, Kind::bursts, Kind::silence, Kind::dc, Kind::peaks, Kind::special })
    {
        add (std::string (comparisonsignals::name (kind)) + "_defaults", [kind] (EngineCase& c)
             { c.signal = kind; });
        add (std::string (comparisonsignals::name (kind)) + "_oversampled_auto", [kind] (EngineCase& c)
             { c.signal = kind; c.oversampling = 1; c.autoThreshold = 1; });
    }

    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto oversampling : { 0, 1 })
            add ("pink_" + std::to_string ((int) rate) + (oversampling != 0 ? "_oversampled" : "_base"), [=] (EngineCase& c)
                 { c.sampleRate = rate; c.oversampling = oversampling; c.seconds = 0.25; });

    for (const auto oversampling : { 0, 1 })
    {
        const std::string suffix = oversampling != 0 ? "_oversampled" : "_base";
        add ("blocks_of_1" + suffix, [=] (EngineCase& c)
             { c.blocks = { 1 }; c.seconds = 0.1; c.oversampling = oversampling; c.signal = Kind::peaks; });
        add ("blocks_of_97" + suffix, [=] (EngineCase& c)
             { c.blocks = { 97 }; c.oversampling = oversampling; });
        add ("blocks_of_4096" + suffix, [=] (EngineCase& c)
             { c.blocks = { 4096 }; c.oversampling = oversampling; c.sampleRate = 44100.0; });
        // The 0 in the pattern stands for a process call without samples, which must leave both
        // engines in the same state too.
        add ("varying_blocks" + suffix, [=] (EngineCase& c)
             { c.blocks = { 1, 31, 97, 512, 4096, 13, 0, 600 }; c.oversampling = oversampling; c.signal = Kind::bursts; });
        // Here process gets up to 1500 samples after a preparation for 512.
        add ("blocks_longer_than_prepared" + suffix, [=] (EngineCase& c)
             { c.blocks = { 1500, 97 }; c.preparedBlockSize = 512; c.oversampling = oversampling; });
        add ("mono" + suffix, [=] (EngineCase& c)
             { c.numChannels = 1; c.oversampling = oversampling; c.autoThreshold = 1; });
    }

    for (const auto lookahead : { 0.0f, 5.0f, 15.0f })
        add ("lookahead_" + std::to_string ((int) lookahead), [=] (EngineCase& c)
             { c.lookaheadMs = lookahead; c.signal = Kind::peaks; });

    // The cast to int keeps the decimal point out of the label but suits whole numbers only: 0.3
    // would also become knee_0 and clash with the first entry.
    for (const auto knee : { 0.0f, 3.0f })
        add ("knee_" + std::to_string ((int) knee), [=] (EngineCase& c)
             { c.kneeDb = knee; c.signal = Kind::tone; c.thresholdDb = -3.0f; });

    // With the compressor off and the clipper left on by default, the two ends of the softness
    // range are tried on the clipper alone.
    for (const auto softness : { 0.0f, 100.0f })
        add ("softness_" + std::to_string ((int) softness), [=] (EngineCase& c)
             { c.softnessPercent = softness; c.compressor = 0; c.signal = Kind::tone; });

    add ("compressor_off", [] (EngineCase& c)
         { c.compressor = 0; });
    add ("silence_compressor_off_auto", [] (EngineCase& c)
         { c.compressor = 0; c.autoThreshold = 1; c.signal = Kind::silence; });
    add ("decay_lookahead_15", [] (EngineCase& c)
         { c.signal = Kind::decay; c.lookaheadMs = 15.0f; c.seconds = 2.5; });
    add ("comeback", [] (EngineCase& c)
         { c.signal = Kind::comeback; c.seconds = 3.4; c.blocks = { 1024 }; });
    add ("compressor_off_auto", [] (EngineCase& c)
         { c.compressor = 0; c.autoThreshold = 1; c.signal = Kind::bursts; });
    add ("clipper_off", [] (EngineCase& c)
         { c.clipper = 0; c.signal = Kind::peaks; });
    add ("both_off_oversampled", [] (EngineCase& c)
         { c.compressor = 0; c.clipper = 0; c.oversampling = 1; });
    add ("auto_threshold_low", [] (EngineCase& c)
         { c.autoThreshold = 1; c.thresholdDb = -12.0f; c.signal = Kind::bursts; });

    // A new Change value needs a row here as well as a branch in applyChange; without the row no
    // test would run it.
    const std::pair<const char*, Change> changes[] = {
        { "toggle_oversampling", Change::toggleOversampling },
        { "move_lookahead", Change::moveLookahead },
        { "switch_compressor", Change::switchCompressor },
        { "switch_clipper", Change::switchClipper },
        { "switch_auto_threshold", Change::switchAutoThreshold },
        { "new_curve", Change::newCurve },
        { "new_block_shape", Change::newBlockShape },
        { "new_rate", Change::newRate },
    };

    // change is a structured binding, which a plain [=] cannot capture in C++17, hence the
    // explicit change = change in the lambda.
    for (const auto& [name, change] : changes)
        for (const auto oversampling : { 0, 1 })
            add (std::string ("change_") + name + (oversampling != 0 ? "_oversampled" : "_base"), [=, change = change] (EngineCase& c)
                 { c.change = change; c.oversampling = oversampling; c.signal = Kind::peaks; c.blocks = { 256, 97 }; });

    return cases;
}

class EngineAgainstReference : public ::testing::TestWithParam<EngineCase>
{
};

TEST_P (EngineAgainstReference, SameBitsAfterEveryBlock)
{
    const auto& c = GetParam();
    // The cast drops any fraction of a sample; 0.25 s at 44100 Hz gives 11025.
    const auto numSamples = (int) (c.seconds * c.sampleRate);
    const auto input = comparisonsignals::make (c.signal, c.numChannels, numSamples, c.sampleRate);
    const auto lengths = comparisonsignals::blockLengths (c.blocks, numSamples);

    LimiterEngine production;
    reference::PlainEngine plain;
    configure (production, c);
    configure (plain, c);
    // A difference found here comes from the setters or prepare, before any audio has been
    // processed.
    ASSERT_TRUE (sameSettings (production, plain)) << "after set-up";

    // process writes its output over its input, so each engine needs its own copy of the slice;
    // with a shared buffer the second would process the first one's output.
    juce::AudioBuffer<float> productionBlock, plainBlock;
    int start = 0;

    for (size_t b = 0; b < lengths.size(); ++b)
    {
        // The change falls between two blocks, never inside one: with 75 blocks it comes before
        // the block with index 37. With a single block it comes before any audio.
        if (b == lengths.size() / 2 && c.change != Change::none)
        {
            applyChange (production, c);
            applyChange (plain, c);
            ASSERT_TRUE (sameSettings (production, plain)) << "after the change";
        }

        const auto length = lengths[b];
        comparisonsignals::copySlice (input, start, length, productionBlock);
        comparisonsignals::copySlice (input, start, length, plainBlock);

        production.process (productionBlock, length);
        plain.process (plainBlock, length);

        // The assertions stop the test at the first block that differs, as later differences may
        // be mere consequences of it. For an empty block there are no samples to compare, and only
        // the state check below counts.
        for (int ch = 0; ch < c.numChannels; ++ch)
            ASSERT_TRUE (sameBits (productionBlock.getReadPointer (ch), plainBlock.getReadPointer (ch), length, "output channel " + std::to_string (ch)))
                << "block " << b << " starting at sample " << start;

        // State can part while the output still agrees, so this can report a difference some
        // blocks before it reaches the samples.
        ASSERT_TRUE (sameState (production, plain, c.numChannels)) << "block " << b << " starting at sample " << start;
        start += length;
    }

    // Catches settings that came to differ while blocks were being processed, after the last
    // settings check.
    ASSERT_TRUE (sameSettings (production, plain)) << "at the end";
}

INSTANTIATE_TEST_SUITE_P (Table, EngineAgainstReference, ::testing::ValuesIn (engineCases()), [] (const ::testing::TestParamInfo<EngineCase>& caseInfo)
                          { return caseInfo.param.label; });

/** One signal through the three meters, in blocks of a pattern. */
struct MeterCase
{
    // meterCases fills these fields by position, so their order is part of the table's format.
    Kind signal;
    double sampleRate;
    std::vector<int> blocks;
    int numChannels;
    double seconds;
};

std::ostream& operator<< (std::ostream& stream, const MeterCase& c)
{
    return stream << comparisonsignals::name (c.signal) << " " << c.sampleRate << " Hz " << c.numChannels << " channels";
}

std::vector<MeterCase> meterCases()
{
    std::vector<MeterCase> cases;

    for (const auto kind : { Kind::tone, Kind::pink, Kind::bursts, Kind::silence, Kind::dc, Kind::peaks, Kind::special, Kind::decay })
        cases.push_back ({ kind, 48000.0, { 512 }, 2, 1.3 });

    // Long enough for the loudness ring to wrap, so a NaN bin leaves it again.
    cases.push_back ({ Kind::special, 44100.0, { 4096, 97 }, 2, 3.3 });
    cases.push_back ({ Kind::pink, 44100.0, { 1 }, 2, 0.3 });
    cases.push_back ({ Kind::pink, 96000.0, { 1, 31, 97, 512, 4096, 13, 0 }, 1, 1.2 });
    cases.push_back ({ Kind::bursts, 192000.0, { 97 }, 2, 1.1 });
    // Six channels exercise the loudness and RMS meters on all of them, while the peak meter
    // measures just the first two.
    cases.push_back ({ Kind::tone, 48000.0, { 480 }, 6, 0.5 });
    return cases;
}

class MetersAgainstReference : public ::testing::TestWithParam<MeterCase>
{
};

TEST_P (MetersAgainstReference, SameReadOutsAfterEveryBlock)
{
    const auto& c = GetParam();
    const auto numSamples = (int) (c.seconds * c.sampleRate);
    const auto input = comparisonsignals::make (c.signal, c.numChannels, numSamples, c.sampleRate);
    const auto lengths = comparisonsignals::blockLengths (c.blocks, numSamples);
    const auto largest = *std::max_element (c.blocks.begin(), c.blocks.end());

    LoudnessMeter loudness;
    reference::PlainLoudnessMeter plainLoudness;
    RmsMeter rms;
    reference::PlainRmsMeter plainRms;
    PeakMeter peak;
    reference::PlainPeakMeter plainPeak;

    loudness.prepare (c.numChannels, c.sampleRate, largest);
    plainLoudness.prepare (c.numChannels, c.sampleRate, largest);
    rms.prepare (c.numChannels, c.sampleRate);
    plainRms.prepare (c.numChannels, c.sampleRate);
    // The peak meters take the rate first, the other meters the channel count. Both are numbers
    // that convert silently, so swapped arguments could still compile.
    peak.prepare (c.sampleRate, c.numChannels);
    plainPeak.prepare (c.sampleRate, c.numChannels);

    // All six meters read this one buffer in turn, so a meter that wrote to it would feed altered
    // samples to those after it.
    juce::AudioBuffer<float> block;
    int start = 0;

    for (size_t b = 0; b < lengths.size(); ++b)
    {
        const auto length = lengths[b];
        comparisonsignals::copySlice (input, start, length, block);

        loudness.process (block);
        plainLoudness.process (block);
        rms.process (juce::dsp::AudioBlock<float> (block));
        plainRms.process (juce::dsp::AudioBlock<float> (block));
        // Only the peak meters are told the length; the others are given nothing but the buffer,
        // so its size has to match the slice.
        peak.process (block, length);
        plainPeak.process (block, length);

        const auto where = "block " + std::to_string (b) + " starting at sample " + std::to_string (start);
        ASSERT_TRUE (sameBits (loudness.getLoudness(), plainLoudness.getLoudness(), "loudness")) << where;
        // The production hold is read with load(), the plain one directly; the comparison is of
        // the bits, so a NaN can match too.
        ASSERT_TRUE (sameBits (peak.peakHoldDb.load(), plainPeak.peakHoldDb, "peakHoldDb")) << where;

        for (int ch = 0; ch < c.numChannels; ++ch)
            ASSERT_TRUE (sameBits (rms.getLevel (ch), plainRms.getLevel (ch), "rms channel " + std::to_string (ch))) << where;

        start += length;
    }
}

// Without a name function gtest numbers these cases from 0, so a row inserted in the middle of
// meterCases renumbers those after it.
INSTANTIATE_TEST_SUITE_P (Table, MetersAgainstReference, ::testing::ValuesIn (meterCases()));
} // namespace
