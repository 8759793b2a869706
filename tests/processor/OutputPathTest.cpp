// What leaves the processor: the choice between the delayed dry input, the matched and the
// processed signal, the dry path's delay while a latency report waits, and the final clip's
// per-channel ceiling.

#include "ProcessorTestHelpers.h"
#include "helpers/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <utility>
#include <vector>

using namespace processortest;

namespace
{
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

/** Samples [start, start + length) of every channel of source, delayed by delay samples (silence before the start). */
juce::AudioBuffer<float> delayedSlice (const juce::AudioBuffer<float>& source, int start, int length, int delay)
{
    juce::AudioBuffer<float> slice (source.getNumChannels(), length);

    for (int c = 0; c < source.getNumChannels(); ++c)
        for (int i = 0; i < length; ++i)
            slice.setSample (c, i, start + i - delay >= 0 ? source.getSample (c, start + i - delay) : 0.0f);

    return slice;
}

//==============================================================================
enum class Source
{
    processed,
    matched,
    dry
};

struct ChoiceCase
{
    const char* name;
    bool bypass;
    std::vector<std::pair<const char*, float>> presses; // parameter changes after the first block
    Source expected;

    friend std::ostream& operator<< (std::ostream& out, const ChoiceCase& c)
    {
        return out << c.name;
    }
};

class OutputChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

/** A prepared processor whose matched signal differs from the processed one: a gain step
    has moved the match gain, and the input gain makes the engine work. It has processed its
    first block, which reads every parameter once more, so later changes arrive one by one. */
std::unique_ptr<TavimoLimiterAudioProcessor> makeWithMatchGain (int blockSize)
{
    auto processor = std::make_unique<TavimoLimiterAudioProcessor>();
    setParameter (*processor, "gain", 6.0f);
    processor->prepareToPlay (48000.0, blockSize);
    processInBlocks (*processor, testsignals::constant (2, blockSize, 0.0f), blockSize);
    return processor;
}
} // namespace

// Bypass takes precedence over the matched output, which takes precedence over the processed one.
TEST_P (OutputChoice, BypassThenMatchThenProcessed)
{
    const auto& c = GetParam();
    constexpr int blockSize = 512;
    auto processor = makeWithMatchGain (blockSize);
    auto twin = makeWithMatchGain (blockSize); // never matched, never bypassed

    for (const auto& [id, value] : c.presses)
        setParameter (*processor, id, value);

    setParameter (*processor, "bypass", c.bypass ? 1.0f : 0.0f);

    const auto input = noise (2, blockSize * 40, 0.5f, 8392829);
    juce::AudioBuffer<float> output, processed;
    juce::MidiBuffer midi;

    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        output = delayedSlice (input, start, blockSize, 0);
        processed = output;
        processor->processBlock (output, midi);
        twin->processBlock (processed, midi);
    }

    const auto lastStart = input.getNumSamples() - blockSize;
    const auto dry = delayedSlice (input, lastStart, blockSize, processor->getLatencySamples());
    const auto& matched = processor->matchBuffer;

    // The three candidates must differ, or the choice would not show.
    ASSERT_FALSE (sameSamples (dry, processed));
    ASSERT_FALSE (sameSamples (matched, processed));
    ASSERT_FALSE (sameSamples (matched, dry));

    EXPECT_EQ (sameSamples (output, processed), c.expected == Source::processed) << "processed";
    EXPECT_EQ (sameSamples (output, matched), c.expected == Source::matched) << "matched";
    EXPECT_EQ (sameSamples (output, dry), c.expected == Source::dry) << "dry";
}

INSTANTIATE_TEST_SUITE_P (
    BypassMatchAndUnmatch,
    OutputChoice,
    ::testing::Values (ChoiceCase { "neither", false, {}, Source::processed },
                       ChoiceCase { "matched", false, { { "match", 1.0f } }, Source::matched },
                       ChoiceCase { "match released, still matched", false, { { "match", 1.0f }, { "match", 0.0f } }, Source::matched },
                       ChoiceCase { "matched then unmatched", false, { { "match", 1.0f }, { "unmatch", 0.0f }, { "unmatch", 1.0f } }, Source::processed },
                       ChoiceCase { "bypassed", true, {}, Source::dry },
                       ChoiceCase { "bypassed and matched", true, { { "match", 1.0f } }, Source::dry },
                       ChoiceCase { "bypassed, matched then unmatched", true, { { "match", 1.0f }, { "unmatch", 0.0f }, { "unmatch", 1.0f } }, Source::dry }));

//==============================================================================
struct DeferredCase
{
    const char* id;
    float value;
    bool oversamplingBefore;

    friend std::ostream& operator<< (std::ostream& out, const DeferredCase& c)
    {
        return out << c.id << " to " << c.value << ", oversampling before " << c.oversamplingBefore;
    }
};

class DryPathWhileAReportWaits : public ::testing::TestWithParam<DeferredCase>
{
};

// The host hears of a latency change only after 2 s, but the bypassed dry signal follows the
// processed path's new latency at once.
TEST_P (DryPathWhileAReportWaits, IsDelayedByTheCurrentLatency)
{
    const auto& c = GetParam();
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;

    TavimoLimiterAudioProcessor processor;
    setParameter (processor, "oversamp", c.oversamplingBefore ? 1.0f : 0.0f);
    setParameter (processor, "bypass", 1.0f);
    processor.prepareToPlay (rate, blockSize);
    const auto reported = processor.getLatencySamples();
    ASSERT_GT (reported, 0);

    processInBlocks (processor, testsignals::constant (2, 5 * blockSize, 0.0f), blockSize);
    setParameter (processor, c.id, c.value);
    processInBlocks (processor, testsignals::constant (2, blockSize, 0.0f), blockSize); // an oversampling change lands here

    const auto current = referenceLatency (rate,
                                           getParameter (processor, "lookahead"),
                                           getParameter (processor, "oversamp") != 0.0f,
                                           getParameter (processor, "compress") != 0.0f,
                                           2,
                                           blockSize);
    ASSERT_NE (current, reported);

    auto impulse = testsignals::constant (2, 30 * blockSize, 0.0f);
    impulse.setSample (0, 100, 0.5f);
    impulse.setSample (1, 100, -0.25f);
    const auto output = processInBlocks (processor, impulse, blockSize);

    EXPECT_EQ (processor.getLatencySamples(), reported) << "the report waits";
    EXPECT_EQ (processor.latencySamples.load(), reported);
    EXPECT_TRUE (sameSamples (output, delayedSlice (impulse, 0, impulse.getNumSamples(), current))) << "dry path delayed by " << current;
}

INSTANTIATE_TEST_SUITE_P (LatencyChanges,
                          DryPathWhileAReportWaits,
                          ::testing::Values (DeferredCase { "lookahead", 5.0f, true },
                                             DeferredCase { "lookahead", 15.0f, false },
                                             DeferredCase { "compress", 0.0f, true },
                                             DeferredCase { "oversamp", 0.0f, true },
                                             DeferredCase { "oversamp", 1.0f, false }));

//==============================================================================
// With oversampling and the clipper on, the host-rate clip holds each channel at its own
// smoothed effective threshold. The automatic threshold follows each channel's level, so a
// full-scale channel and one 12 dB lower are held 12 dB apart. A 5 kHz tone clipped at the
// oversampled rate comes out of the down-sampling filter several per cent above its ceiling;
// only the final clip brings it back.
TEST (FinalClip, HoldsEachChannelAtItsOwnSmoothedThreshold)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;
    constexpr float amplitudes[2] = { 1.0f, 0.25f };

    TavimoLimiterAudioProcessor processor;
    setParameter (processor, "threshold", -6.0f);
    setParameter (processor, "autothresh", 1.0f);
    setParameter (processor, "compress", 0.0f);
    setParameter (processor, "oversamp", 1.0f);
    setParameter (processor, "clipon", 1.0f);
    processor.prepareToPlay (rate, blockSize);
    const auto threshold = (double) getParameter (processor, "threshold");

    juce::AudioBuffer<float> input (2, 48000);

    for (int c = 0; c < 2; ++c)
        input.copyFrom (c, 0, testsignals::sine (1, 48000, rate, 5000.0, amplitudes[c]), 0, 0, 48000);

    const auto output = processInBlocks (processor, input, blockSize);

    for (int c = 0; c < 2; ++c)
    {
        // The automatic threshold sits at the channel's peak level, so its effective threshold
        // lies the user threshold below that peak.
        const auto ceiling = std::pow (10.0, (threshold + 20.0 * std::log10 ((double) amplitudes[c])) / 20.0);
        const auto peak = (double) output.getMagnitude (c, 24000, 24000);

        EXPECT_LE (peak, ceiling * 1.002) << "channel " << c;
        EXPECT_GE (peak, ceiling * 0.99) << "channel " << c;
    }
}
