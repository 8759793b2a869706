/*
 * Feeds identical random audio through DelayRing and JUCE's non-interpolating delay line, then
 * requires bit-identical output. Each table row sets the channels, longest delay and cycles of
 * delays and block lengths. Both delays keep their contents from block to block, so one wrong
 * sample stored can surface in a later block.
 */
#include "DelayRing.h"
#include "helpers/BitComparison.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
struct RingCase
{
    // Becomes part of the test name, so it must be unique and hold only ASCII letters, digits and
    // underscores.
    const char* label;
    int numChannels;
    int maximumDelay;
    std::vector<float> delays;     // one per block, cycled
    // Neither list may be empty, as its size is a divisor, and lengths must be positive or the
    // loop would not advance.
    std::vector<int> blockLengths; // one per block, cycled
};

// Lets GoogleTest print the label instead of the struct's raw bytes.
std::ostream& operator<< (std::ostream& stream, const RingCase& c)
{
    return stream << c.label;
}

class DelayRingAgainstJuce : public ::testing::TestWithParam<RingCase>
{
};
} // namespace

// Block by block, with the delay moving between blocks, the ring gives JUCE's delay line's
// samples: pushed and popped once per sample, set up as the processor sets up its dry path.
TEST_P (DelayRingAgainstJuce, SameSamplesAsTheDelayLine)
{
    const auto& c = GetParam();
    constexpr int totalSamples = 40000;

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> line { 4096 };
    line.reset();
    line.prepare ({ 48000.0, 4096, (juce::uint32) c.numChannels });
    line.setMaximumDelayInSamples (c.maximumDelay);

    DelayRing ring;
    ring.prepare (c.numChannels, c.maximumDelay);
    ASSERT_EQ (ring.getMaximumDelayInSamples(), line.getMaximumDelayInSamples());

    // The fixed seed repeats the same samples on every run, so a failure can be reproduced.
    juce::Random random (8392829);
    juce::AudioBuffer<float> ours, theirs;

    for (int start = 0, b = 0; start < totalSamples; ++b)
    {
        // The last block is cut to fit: with 512-sample blocks, 78 of them reach 39936 and the
        // 79th has 64.
        const auto length = std::min (c.blockLengths[(size_t) b % c.blockLengths.size()], totalSamples - start);
        const auto delay = c.delays[(size_t) b % c.delays.size()];
        ours.setSize (c.numChannels, length, false, false, true);

        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < length; ++i)
                ours.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);

        // Copied before the ring runs, because it overwrites its input in place.
        theirs.makeCopyOf (ours, true);

        ring.process (ours, length, delay);
        line.setDelay (delay);
        juce::dsp::AudioBlock<float> block (theirs);
        line.process (juce::dsp::ProcessContextReplacing<float> (block));

        for (int ch = 0; ch < c.numChannels; ++ch)
            ASSERT_TRUE (bitcomparison::sameBits (ours.getReadPointer (ch), theirs.getReadPointer (ch), length, "channel " + std::to_string (ch)))
                << "block " << b << " (" << length << " samples from " << start << ", delay " << delay << ")";

        start += length;
    }
}

// Lists of different lengths shift against each other: in moving_delay, block 3 pairs length 31
// with delay 529, and pairs repeat after 15 blocks.
INSTANTIATE_TEST_SUITE_P (Table,
                          DelayRingAgainstJuce,
                          ::testing::Values (RingCase { "fixed_512", 2, 4096, { 529.0f }, { 512 } },
                                             RingCase { "single_samples", 2, 700, { 529.0f, 530.0f }, { 1 } },
                                             RingCase { "moving_delay", 2, 1200, { 0.0f, 49.0f, 1200.0f, 529.0f, 1.0f }, { 31, 97, 512 } },
                                             RingCase { "beyond_the_longest", 1, 300, { 350.0f, 299.0f, -5.0f }, { 97, 4096 } },
                                             RingCase { "fractions_round_down", 2, 600, { 2.7f, 480.99f }, { 512, 13 } },
                                             RingCase { "shortest_ring", 2, 0, { 0.0f, 3.0f, 2.0f }, { 1, 31 } },
                                             RingCase { "blocks_longer_than_the_ring", 2, 100, { 100.0f, 7.0f }, { 4096, 9000, 1 } }),
                          [] (const ::testing::TestParamInfo<RingCase>& ringCase)
                          { return std::string (ringCase.param.label); });
