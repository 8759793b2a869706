/*
 * Builds a table of named runs and plays each one through the production processor and the plain
 * chain in lockstep. An entry fixes the signal, rate, channel count and block lengths, plus one
 * set of parameters applied before preparation and another applied between two blocks halfway
 * through. The test sets parameters on the production processor only; the listener joining the two
 * carries later changes across, so it has to exist before the first change. State is compared
 * after preparation, after the halfway change and after each block, and the first difference ends
 * the run, so a failure points at the block where the two parted.
 */
#include "ChainComparison.h"
#include "ProcessorTestHelpers.h"
#include "TavimoLimiterAudioProcessor.h"
#include "helpers/BitComparison.h"
#include "helpers/ComparisonSignals.h"
#include "helpers/EngineComparison.h"
#include "reference/PlainChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/*  The whole processor against the plain chain: both see the same parameter changes and the
    same blocks, and every output sample, read-out, peak hold, history point, the latency and
    the engine's state must have the same bits after every block. */

namespace
{
using bitcomparison::sameBits;
using chaincomparison::ForwardingListener;
using chaincomparison::sameChainState;
using comparisonsignals::Kind;

using Settings = std::vector<std::pair<std::string, float>>;

/** What happens in the middle of a run, besides parameter changes. */
enum class Reprepare
{
    none,
    sameValues, // an unchanged prepareToPlay: nothing is prepared again
    newRate     // only the sample rate changes
};

// The defaults describe an ordinary run, half a second of stereo pink noise at 48 kHz in blocks of
// 512, so a table entry states only what it varies.
struct ChainCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    std::string label;
    Kind signal = Kind::pink;
    double sampleRate = 48000.0;
    // Must not be empty: its largest entry is the block size both sides are prepared with.
    std::vector<int> blocks { 512 };
    int numChannels = 2;
    double seconds = 0.5;
    Settings settings; // before preparation
    // Applied in the order written, and an id may appear twice; a map would lose both properties.
    Settings changes;  // between two blocks in the middle of the run
    Reprepare reprepare = Reprepare::none;
};

// Lets GoogleTest print the label in a failure message instead of the raw bytes of the struct.
std::ostream& operator<< (std::ostream& stream, const ChainCase& c)
{
    return stream << c.label;
}

std::vector<ChainCase> chainCases()
{
    std::vector<ChainCase> cases;
    // Starts from a fresh default case each time, so nothing one entry sets can leak into the
    // next.
    const auto add = [&cases] (std::string label, auto&& adjust)
    {
        ChainCase c;
        c.label = std::move (label);
        adjust (c);
        cases.push_back (c);
    };

    for (const auto kind : { Kind::tone, Kind::pink, Kind::bursts, Kind::silence, Kind::dc, Kind::peaks, Kind::special })
        add (std::string (comparisonsignals::name (kind)) + "_defaults", [kind] (ChainCase& c)
             { c.signal = kind; });

    // The cast to int keeps the label to digits: std::to_string of the double would give
    // 44100.000000, and a dot is not allowed in a test name. The shorter run keeps the work down,
    // as 0.25 s at 192000 is already 48000 samples.
    for (const auto rate : { 44100.0, 96000.0, 192000.0 })
        add ("pink_" + std::to_string ((int) rate), [rate] (ChainCase& c)
             { c.sampleRate = rate; c.seconds = 0.25; });

    // With one sample per block, 0.05 s at 48000 already means about 2400 blocks, each followed by
    // a full comparison.
    add ("blocks_of_1", [] (ChainCase& c)
         { c.blocks = { 1 }; c.seconds = 0.05; c.signal = Kind::peaks; });
    add ("blocks_of_97", [] (ChainCase& c)
         { c.blocks = { 97 }; });
    add ("blocks_of_4096", [] (ChainCase& c)
         { c.blocks = { 4096 }; c.sampleRate = 44100.0; });
    // Mixes growing, shrinking and empty blocks. Both sides are prepared for 4096, the largest, so
    // the others are shorter than the prepared size.
    add ("varying_blocks", [] (ChainCase& c)
         { c.blocks = { 1, 31, 97, 512, 4096, 13, 0, 600 }; c.signal = Kind::bursts; });
    add ("mono", [] (ChainCase& c)
         { c.numChannels = 1; c.settings = { { "autothresh", 1.0f } }; });

    const std::pair<const char*, Settings> settings[] = {
        { "oversampling_off", { { "oversamp", 0.0f } } },
        { "compressor_off", { { "compress", 0.0f } } },
        { "clipper_off", { { "clipon", 0.0f } } },
        { "all_off", { { "compress", 0.0f }, { "clipon", 0.0f }, { "oversamp", 0.0f } } },
        { "auto_threshold", { { "autothresh", 1.0f }, { "threshold", -6.0f } } },
        { "auto_threshold_compressor_off", { { "autothresh", 1.0f }, { "compress", 0.0f } } },
        { "match", { { "match", 1.0f } } },
        { "bypass", { { "bypass", 1.0f } } },
        { "bypass_and_match", { { "bypass", 1.0f }, { "match", 1.0f } } },
        { "bypass_without_latency", { { "bypass", 1.0f }, { "compress", 0.0f }, { "oversamp", 0.0f } } },
        { "lookahead_0", { { "lookahead", 0.0f } } },
        { "lookahead_5", { { "lookahead", 5.0f } } },
        { "lookahead_15", { { "lookahead", 15.0f } } },
        { "knee_0", { { "knee", 0.0f } } },
        { "knee_3", { { "knee", 3.0f } } },
        { "softness_0", { { "clipsoft", 0.0f } } },
        { "softness_100", { { "clipsoft", 100.0f } } },
        { "gain_up_and_match", { { "gain", 6.0f }, { "match", 1.0f } } },
    };

    // The init-capture copies the settings under the same name, because C++17 does not let a
    // lambda capture a structured binding directly.
    for (const auto& [name, values] : settings)
        add (name, [values = values] (ChainCase& c)
             { c.settings = values; c.signal = Kind::peaks; });

    const std::pair<const char*, Settings> changes[] = {
        { "change_oversampling", { { "oversamp", 0.0f } } },
        { "change_compressor", { { "compress", 0.0f } } },
        { "change_clipper", { { "clipon", 0.0f } } },
        { "change_auto_threshold", { { "autothresh", 1.0f } } },
        { "change_threshold", { { "threshold", -4.0f } } },
        { "change_gain", { { "gain", 3.0f } } },
        { "change_curve", { { "knee", 2.0f }, { "clipsoft", 80.0f } } },
        { "change_to_match", { { "match", 1.0f } } },
        { "change_to_bypass", { { "bypass", 1.0f } } },
        { "change_to_unmatched", { { "unmatch", 0.0f }, { "unmatch", 1.0f } } },
    };

    // Match is already on before the change, so these entries also compare how the match gain
    // reacts. The change to unmatched writes 0 and then 1, so the second write is a real change
    // whatever the parameter held before.
    for (const auto& [name, values] : changes)
        add (name, [values = values] (ChainCase& c)
             { c.changes = values; c.signal = Kind::peaks; c.settings = { { "match", 1.0f } }; });

    // Long enough for the deferred latency report to come due.
    add ("change_lookahead_reported_later", [] (ChainCase& c)
         { c.changes = { { "lookahead", 4.0f } }; c.seconds = 4.5; c.sampleRate = 44100.0; c.blocks = { 2048 }; });
    add ("change_lookahead_while_bypassed", [] (ChainCase& c)
         { c.changes = { { "lookahead", 4.0f } }; c.settings = { { "bypass", 1.0f } }; });
    add ("change_oversampling_while_bypassed", [] (ChainCase& c)
         { c.changes = { { "oversamp", 0.0f } }; c.settings = { { "bypass", 1.0f } }; });
    // 15 ms at 384000 is 5760 samples of look-ahead, more than eleven blocks of 512, so the delay
    // reaches back over many calls.
    add ("bypass_384000_lookahead_15", [] (ChainCase& c)
         { c.sampleRate = 384000.0; c.seconds = 0.1; c.settings = { { "bypass", 1.0f }, { "lookahead", 15.0f } }; });
    add ("unchanged_prepare", [] (ChainCase& c)
         { c.reprepare = Reprepare::sameValues; });
    add ("rate_only_prepare", [] (ChainCase& c)
         { c.reprepare = Reprepare::newRate; });

    return cases;
}

class ProcessorAgainstReference : public ::testing::TestWithParam<ChainCase>
{
};

TEST_P (ProcessorAgainstReference, SameBitsAfterEveryBlock)
{
    const auto& c = GetParam();
    // The cast drops a fraction of a sample, so the run is never longer than the stated time.
    const auto numSamples = (int) (c.seconds * c.sampleRate);
    const auto input = comparisonsignals::make (c.signal, c.numChannels, numSamples, c.sampleRate);
    const auto lengths = comparisonsignals::blockLengths (c.blocks, numSamples);
    const auto largest = *std::max_element (c.blocks.begin(), c.blocks.end());

    // Declaration order matters: the listener is built last and therefore destroyed first, while
    // the two objects it was given still exist.
    TavimoLimiterAudioProcessor production;
    reference::PlainChain plain;
    ForwardingListener forward (production.parameterState, plain);

    // The layout has to change before preparation, since the channel count handed to the plain
    // chain is read from the production processor's output bus.
    if (c.numChannels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        ASSERT_TRUE (production.setBusesLayout (mono));
    }

    for (const auto& [id, value] : c.settings)
        processortest::setParameter (production, id, value);

    // What the tree holds, after its normalisation (0.3 dB of knee is stored as 0.29999998).
    for (const auto& id : processortest::parameterIds())
        plain.parameters[id.toStdString()] = processortest::getParameter (production, id);

    production.prepareToPlay (c.sampleRate, largest);
    plain.prepareToPlay (c.sampleRate, largest, production.getMainBusNumOutputChannels());
    ASSERT_TRUE (sameChainState (production, plain)) << "after preparation";

    juce::AudioBuffer<float> productionBlock, plainBlock;
    juce::MidiBuffer midi;
    int start = 0;

    for (size_t b = 0; b < lengths.size(); ++b)
    {
        // With 47 blocks, for example, the change comes before block 23, after blocks 0 to 22 have
        // filled the delays and meters on both sides.
        if (b == lengths.size() / 2)
        {
            for (const auto& [id, value] : c.changes)
                processortest::setParameter (production, id, value);

            if (c.reprepare != Reprepare::none)
            {
                // Only the rate given to the two sides doubles; the input stays as it was
                // generated, which is enough since both get the same samples.
                const auto rate = c.reprepare == Reprepare::newRate ? c.sampleRate * 2.0 : c.sampleRate;
                production.prepareToPlay (rate, largest);
                plain.prepareToPlay (rate, largest, production.getMainBusNumOutputChannels());
            }

            // Comparing before the next block separates a difference made by the change itself
            // from one made by processing.
            ASSERT_TRUE (sameChainState (production, plain)) << "after the change";
        }

        const auto length = lengths[b];
        // Both sides process in place, so each needs its own copy of the slice; a shared buffer
        // would feed one side's output to the other.
        comparisonsignals::copySlice (input, start, length, productionBlock);
        comparisonsignals::copySlice (input, start, length, plainBlock);

        production.processBlock (productionBlock, midi);
        plain.processBlock (plainBlock);

        for (int ch = 0; ch < c.numChannels; ++ch)
            ASSERT_TRUE (sameBits (productionBlock.getReadPointer (ch), plainBlock.getReadPointer (ch), length, "output channel " + std::to_string (ch)))
                << "block " << b << " starting at sample " << start;

        ASSERT_TRUE (sameChainState (production, plain)) << "block " << b << " starting at sample " << start;
        start += length;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, ProcessorAgainstReference, ::testing::ValuesIn (chainCases()), [] (const ::testing::TestParamInfo<ChainCase>& caseInfo)
                          { return caseInfo.param.label; });
} // namespace
