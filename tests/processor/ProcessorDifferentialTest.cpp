/*
 * Feeds one input, cut into blocks of random length, to TavimoLimiterAudioProcessor and to
 * reference::PlainChain, and stops at the first block whose output or state differs. Parameters
 * are moved on the processor alone, and a ForwardingListener joins its parameter state to the
 * plain chain. The moves and lengths come from a seeded generator, so a failing walk can be
 * repeated step by step.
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
#include <string>
#include <tuple>
#include <vector>

/*  The whole processor against the plain chain while the switches and settings keep moving:
    between blocks of any length any switch may flip, the oversampling be rebuilt, the
    look-ahead move and the output choice change. The three loudness meters measured side by
    side, the history folded per stretch, the dry path's ring and the final clip's lookups
    must give the plain chain's bits after every block. */

namespace
{
using bitcomparison::sameBits;
using chaincomparison::ForwardingListener;
using chaincomparison::sameChainState;
using comparisonsignals::Kind;

struct WalkCase
{
    // Also the last part of the test's name, so it must be unique among the cases and hold just
    // letters, digits and underscores.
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

class ProcessorWalk : public ::testing::TestWithParam<WalkCase>
{
};
} // namespace

TEST_P (ProcessorWalk, SameBitsWhateverChangesBetweenBlocks)
{
    const auto& c = GetParam();
    const auto numSamples = (int) (c.seconds * c.sampleRate);
    const auto input = comparisonsignals::make (c.signal, c.numChannels, numSamples, c.sampleRate);
    // The longest length a step can draw is 4096 as well, so no block exceeds the prepared size.
    constexpr int preparedBlockSize = 4096;

    TavimoLimiterAudioProcessor production;
    reference::PlainChain plain;
    // Declared after both chains, so it is destroyed before either of them.
    ForwardingListener forward (production.parameterState, plain);

    // The layout has to be in place before prepareToPlay; the plain chain then takes its channel
    // count from the production processor.
    if (c.numChannels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        ASSERT_TRUE (production.setBusesLayout (mono));
    }

    // A listener hears changes, not values already set, so the starting values are copied once,
    // before the plain chain is prepared.
    for (const auto& id : processortest::parameterIds())
        plain.parameters[id.toStdString()] = processortest::getParameter (production, id);

    production.prepareToPlay (c.sampleRate, preparedBlockSize);
    plain.prepareToPlay (c.sampleRate, preparedBlockSize, production.getMainBusNumOutputChannels());

    // The switches and settings a step may move; gain and threshold stay, as their changes
    // depend on the time between them.
    static const char* const switches[] = { "oversamp", "compress", "clipon", "autothresh", "bypass" };
    static constexpr int lengths[] = { 1, 31, 97, 512, 4096 };

    // The order of the draws is part of each case: adding or removing one shifts those after it,
    // and the same seed then gives another walk.
    juce::Random random (c.seed);
    juce::AudioBuffer<float> productionBlock, plainBlock;
    juce::MidiBuffer midi;

    for (int start = 0, b = 0; start < numSamples; ++b)
    {
        if (random.nextInt (4) == 0)
        {
            const juce::String id (switches[random.nextInt (5)]);
            processortest::setParameter (production, id, processortest::getParameter (production, id) > 0.5f ? 0.0f : 1.0f);
        }

        // nextInt (1501) ends at 1500, so the look-ahead moves between 0 and 15 ms in steps of
        // 0.01 ms.
        if (random.nextInt (6) == 0)
            processortest::setParameter (production, "lookahead", (float) random.nextInt (1501) * 0.01f);

        if (random.nextInt (6) == 0)
        {
            processortest::setParameter (production, "knee", (float) random.nextInt (301) * 0.01f);
            processortest::setParameter (production, "clipsoft", (float) random.nextInt (101));
        }

        if (random.nextInt (8) == 0)
            processortest::setParameter (production, random.nextBool() ? "match" : "unmatch", 1.0f);

        // About one block in four gets a length from 2 to 701, the others one from the list. The
        // cap makes the last block end on the last sample; start is below numSamples here, so the
        // length is at least 1 and the loop moves on.
        const auto length = std::min (random.nextInt (4) == 0 ? 2 + random.nextInt (700) : lengths[random.nextInt (5)], numSamples - start);
        comparisonsignals::copySlice (input, start, length, productionBlock);
        comparisonsignals::copySlice (input, start, length, plainBlock);

        production.processBlock (productionBlock, midi);
        plain.processBlock (plainBlock);

        const auto where = "block " + std::to_string (b) + " (" + std::to_string (length) + " samples from " + std::to_string (start) + ")";

        for (int ch = 0; ch < c.numChannels; ++ch)
            ASSERT_TRUE (sameBits (productionBlock.getReadPointer (ch), plainBlock.getReadPointer (ch), length, "output channel " + std::to_string (ch))) << where;

        // Compared even when the output agrees: a difference in a meter or in the history might
        // otherwise stay unseen or reach the output many blocks later.
        ASSERT_TRUE (sameChainState (production, plain)) << where;
        start += length;
    }
}

INSTANTIATE_TEST_SUITE_P (Walks,
                          ProcessorWalk,
                          ::testing::Values (WalkCase { "pink_48k", Kind::pink, 48000.0, 2, 2.0, 11 },
                                             WalkCase { "special_44k", Kind::special, 44100.0, 2, 2.0, 12 },
                                             WalkCase { "comeback_96k", Kind::comeback, 96000.0, 2, 3.4, 13 },
                                             WalkCase { "bursts_192k_mono", Kind::bursts, 192000.0, 1, 1.0, 14 },
                                             WalkCase { "peaks_88k", Kind::peaks, 88200.0, 2, 1.0, 15 }),
                          [] (const ::testing::TestParamInfo<WalkCase>& walk)
                          { return std::string (walk.param.label); });
