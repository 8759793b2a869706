/*
 * Runs one signal through HalfBandOversampler and through JUCE's own oversampler and requires
 * equal bits after up-sampling and again after down-sampling. The up-sampled block is altered in
 * place between the two, and processSamplesDown is handed only the destination, so each block must
 * go up before it comes down. The filters remember earlier blocks, which is why block lengths vary
 * between cases and why a separate test covers reset.
 */
#include "HalfBandOversampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

/** A signal of one kind: noise with a shape that stresses one way of going wrong. */
enum class Signal
{
    noise,
    impulses,
    silence,
    huge,
    subnormal,
    nonFinite
};

float sampleOf (Signal signal, juce::Random& random, int channel, int i)
{
    // Drawn on each call, even for the kinds that ignore it, so the generator advances one step
    // per sample whatever the kind.
    const auto noise = 2.0f * random.nextFloat() - 1.0f;

    switch (signal)
    {
        case Signal::noise:
            return noise;
        case Signal::impulses:
            // One impulse every 173 samples, shifted by the channel number: channel 0 has them at
            // 0, 173 and 346, channel 1 at 1, 174 and 347.
            return i % 173 == channel ? 1.0f : 0.0f;
        case Signal::silence:
            return 0.0f;
        case Signal::huge:
            return 1.0e6f * noise;
        case Signal::subnormal:
            return 1.0e-40f * noise;
        case Signal::nonFinite:
            // Long stretches of clean signal between the bad samples, so that both the
            // filters' memory and their recovery are compared.
            if (i == 1000 + channel)
                return nan;
            // This one hits all channels at the same sample, while the others are staggered: NaN
            // at 1000 and 1001, negative infinity at 3500 and 3507.
            if (i == 3000)
                return inf;
            if (i == 3500 + 7 * channel)
                return -inf;
            return noise;
    }

    return 0.0f;
}

/** What the engine does to the up-sampled block between the two filters: anything that is the same for both. */
void shape (float* samples, int numSamples) noexcept
{
    // The offset matters for silence: 0 becomes -0.01, so the down filter gets a signal even in
    // that case.
    for (int i = 0; i < numSamples; ++i)
        samples[i] = samples[i] * 0.7f - 0.01f;
}

::testing::AssertionResult sameBits (const float* actual, const float* expected, int numSamples, const char* what)
{
    // memcmp and not ==, because == calls 0 and -0 equal and a NaN different from itself. Here two
    // NaNs pass if their bits match.
    for (int i = 0; i < numSamples; ++i)
        if (std::memcmp (actual + i, expected + i, sizeof (float)) != 0)
            return ::testing::AssertionFailure() << what << " differs at sample " << i << ": " << actual[i] << " where JUCE gives " << expected[i];

    return ::testing::AssertionSuccess();
}

struct OversamplerCase
{
    const char* name;
    Signal signal;
    int numChannels;
    std::vector<int> blockLengths; // repeated until the signal ends
};

class HalfBandOversamplerAgainstJuce : public ::testing::TestWithParam<OversamplerCase>
{
};
} // namespace

// Both filters, every output, against JUCE's own oversampler built with the plug-in's design.
TEST_P (HalfBandOversamplerAgainstJuce, EveryOutputHasJucesBits)
{
    const auto& param = GetParam();
    const auto maxBlock = *std::max_element (param.blockLengths.begin(), param.blockLengths.end());
    constexpr int totalSamples = 12000;

    juce::dsp::Oversampling<float> juceOversampler ((size_t) param.numChannels);
    // One half-band stage, so the rate doubles. The numbers are transition width and stop-band
    // level in dB, first for the up filter, then for the down filter. HalfBandOversampler must get
    // the same four, or the two designs would differ.
    juceOversampler.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, 0.05f, -90.0f, 0.06f, -75.0f);
    juceOversampler.initProcessing ((size_t) maxBlock);

    HalfBandOversampler oversampler (param.numChannels, 0.05f, -90.0f, 0.06f, -75.0f);
    oversampler.initProcessing (maxBlock);

    ASSERT_EQ (oversampler.getLatencyInSamples(), juceOversampler.getLatencyInSamples());

    juce::Random random (8392829);
    juce::AudioBuffer<float> ours (param.numChannels, maxBlock);
    juce::AudioBuffer<float> theirs (param.numChannels, maxBlock);
    int start = 0;

    for (size_t blockNumber = 0; start < totalSamples; ++blockNumber)
    {
        // With { 4096, 1, 512 } the list runs through twice, reaching 9218 samples, and the next
        // 4096 is cut to the remaining 2782.
        const auto length = std::min (param.blockLengths[blockNumber % param.blockLengths.size()], totalSamples - start);
        SCOPED_TRACE ("block starting at " + juce::String (start) + ", " + juce::String (length) + " samples");

        for (int c = 0; c < param.numChannels; ++c)
            for (int i = 0; i < length; ++i)
                ours.setSample (c, i, sampleOf (param.signal, random, c, start + i));

        // Copied before any processing, because down-sampling writes its result back into ours.
        // The signal is drawn once for both sides.
        theirs.makeCopyOf (ours, true);

        juce::dsp::AudioBlock<float> ourBlock (ours);
        juce::dsp::AudioBlock<float> theirBlock (theirs);
        ourBlock = ourBlock.getSubBlock (0, (size_t) length);
        theirBlock = theirBlock.getSubBlock (0, (size_t) length);

        auto ourUp = oversampler.processSamplesUp (ourBlock);
        auto theirUp = juceOversampler.processSamplesUp (theirBlock);
        ASSERT_EQ (ourUp.getNumSamples(), theirUp.getNumSamples());

        for (int c = 0; c < param.numChannels; ++c)
        {
            // Compared before shape overwrites the samples. A block of 512 comes back as 1024,
            // hence twice the length.
            ASSERT_TRUE (sameBits (ourUp.getChannelPointer ((size_t) c), theirUp.getChannelPointer ((size_t) c), 2 * length, "up-sampled"));
            shape (ourUp.getChannelPointer ((size_t) c), 2 * length);
            shape (theirUp.getChannelPointer ((size_t) c), 2 * length);
        }

        oversampler.processSamplesDown (ourBlock);
        juceOversampler.processSamplesDown (theirBlock);

        for (int c = 0; c < param.numChannels; ++c)
            ASSERT_TRUE (sameBits (ourBlock.getChannelPointer ((size_t) c), theirBlock.getChannelPointer ((size_t) c), length, "down-sampled"));

        start += length;
    }
}

INSTANTIATE_TEST_SUITE_P (
    SignalsAndBlocks,
    HalfBandOversamplerAgainstJuce,
    ::testing::Values (OversamplerCase { "noise_512", Signal::noise, 2, { 512 } },
                       OversamplerCase { "noise_1", Signal::noise, 2, { 1 } },
                       OversamplerCase { "noise_31_mono", Signal::noise, 1, { 31 } },
                       OversamplerCase { "noise_97", Signal::noise, 2, { 97 } },
                       OversamplerCase { "noise_4096", Signal::noise, 2, { 4096 } },
                       OversamplerCase { "noise_varying", Signal::noise, 2, { 1, 31, 512, 7, 97, 2, 4096, 13 } },
                       OversamplerCase { "long_then_short", Signal::noise, 2, { 4096, 1, 512 } },
                       OversamplerCase { "impulses_varying", Signal::impulses, 2, { 97, 3, 512, 1 } },
                       OversamplerCase { "silence_512", Signal::silence, 2, { 512 } },
                       OversamplerCase { "huge_31", Signal::huge, 2, { 31, 512 } },
                       OversamplerCase { "subnormal_97", Signal::subnormal, 2, { 97 } },
                       OversamplerCase { "non_finite_varying", Signal::nonFinite, 2, { 512, 31, 1, 97 } }),
    [] (const ::testing::TestParamInfo<OversamplerCase>& testCase)
    { return std::string (testCase.param.name); });

// A rebuilt oversampler starts from silence, as JUCE's does after reset.
TEST (HalfBandOversampler, ResetForgetsThePast)
{
    HalfBandOversampler oversampler (1, 0.05f, -90.0f, 0.06f, -75.0f);
    oversampler.initProcessing (64);

    juce::AudioBuffer<float> buffer (1, 64);
    buffer.clear();
    // The impulse sits in the last sample, so the filters still hold much of their response to it
    // when the block ends. Without the reset it would sound in the next block.
    buffer.setSample (0, 63, 1.0f);
    juce::dsp::AudioBlock<float> block (buffer);
    oversampler.processSamplesUp (block);
    oversampler.processSamplesDown (block);

    oversampler.reset();
    // Down-sampling has written into the buffer, so it is cleared again to make the second input
    // silent.
    buffer.clear();
    auto up = oversampler.processSamplesUp (block);

    // 128 is twice the 64 samples that went in. ASSERT_EQ accepts -0 as 0, so this checks for
    // silence, not for bits.
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (up.getSample (0, i), 0.0f) << "up-sampled " << i;

    oversampler.processSamplesDown (block);

    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 0.0f) << "down-sampled " << i;
}
