#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

using namespace processortest;

namespace
{
/** What the editor's timer and paint read, read the way they will: directly, while audio runs. */
float readLikeTheEditor (TavimoLimiterAudioProcessor& processor)
{
    auto sum = 0.0f;

    if (processor.channelsChanged.load() != 0)
    {
        sum += (float) processor.numChannels.load();
        processor.channelsChanged = 0;
    }

    sum += processor.inputLufs + processor.outputLufs + processor.matchedLufs + processor.cpuLoad + processor.matchGainDb;
    sum += processor.thresholdDb + processor.inputPeak.peakHoldDb + processor.outputPeak.peakHoldDb;
    sum += (float) (processor.matchOn + processor.bypassed + processor.displayRate);

    auto& limiter = processor.limiter;
    sum += limiter.thresholdDb + limiter.autoThresholdOffsetDb[0] + limiter.autoThresholdOffsetDb[1];
    sum += (float) (limiter.oversamplingOn + limiter.autoThresholdOn + limiter.clipperOn);

    for (size_t i = 0; i < LimiterEngine::tableSize; i += 7)
        sum += limiter.softClipTable[i].load();

    // The timer follows the write position only while the audio thread is not writing.
    if (processor.historyWriting.load() == 0)
        sum += (float) processor.historyIndex.load();

    // Paint: draw the rings while holding the reading flag.
    processor.historyReading = 1;

    for (size_t i = 0; i < (size_t) TavimoLimiterAudioProcessor::historySize; ++i)
        sum += processor.historyMaxL[i] + processor.historyMinL[i] + processor.historyMaxR[i] + processor.historyMinR[i];

    processor.historyReading = 0;
    return sum;
}
} // namespace

TEST (Stress, ParametersStatesAndEditorReadsWhileAudioRuns)
{
    TavimoLimiterAudioProcessor processor;

    std::vector<juce::MemoryBlock> states;
    {
        TavimoLimiterAudioProcessor source;
        juce::Random random (8392829);

        for (int s = 0; s < 4; ++s)
        {
            for (const auto& id : parameterIds())
                source.parameterState.getParameter (id)->setValueNotifyingHost (random.nextFloat());

            states.push_back (saveState (source));
        }
    }

    std::atomic<bool> audioDone { false };
    std::atomic<int> blocksDone { 0 };

    std::thread audio ([&]
                       {
                           processor.prepareToPlay (48000.0, 256);
                           juce::MidiBuffer midi;
                           auto block = noise (2, 256, 0.9f, 1);

                           for (int b = 0; b < 1500; ++b)
                           {
                               auto copy = block;
                               processor.processBlock (copy, midi);
                               blocksDone = b + 1;
                           }

                           audioDone = true; });

    juce::Random random (42);
    auto sum = 0.0f;
    int iteration = 0;

    while (! audioDone.load())
    {
        const auto& id = parameterIds()[(size_t) random.nextInt ((int) parameterIds().size())];
        processor.parameterState.getParameter (id)->setValueNotifyingHost (random.nextFloat());

        if (iteration % 25 == 0)
        {
            const auto& state = states[(size_t) random.nextInt ((int) states.size())];
            processor.setStateInformation (state.getData(), (int) state.getSize());
        }

        if (iteration % 10 == 0)
            saveState (processor);

        sum += readLikeTheEditor (processor);
        ++iteration;
    }

    audio.join();

    EXPECT_EQ (blocksDone.load(), 1500);
    EXPECT_GT (iteration, 10);
    EXPECT_FALSE (std::isnan (processor.matchGainDb.load()));
    EXPECT_TRUE (std::isfinite (sum));

    // After the storm, more than 2 s of audio, so that the last change has been derived and its
    // latency reported: what the look-ahead and the oversampling give must equal what a fresh
    // instance with the final settings derives, whatever interleaving the storm took.
    juce::MidiBuffer midi;

    for (int b = 0; b < 400; ++b)
    {
        auto block = noise (2, 256, 0.5f, b);
        processor.processBlock (block, midi);
    }

    TavimoLimiterAudioProcessor fresh;
    const auto finalState = saveState (processor);
    fresh.setStateInformation (finalState.getData(), (int) finalState.getSize());
    fresh.prepareToPlay (48000.0, 256);
    auto block = noise (2, 256, 0.5f, 1);
    fresh.processBlock (block, midi);

    for (const auto& id : parameterIds())
        ASSERT_EQ (getParameter (fresh, id), getParameter (processor, id)) << id;

    const auto& derived = processor.limiter;
    const auto& expected = fresh.limiter;
    EXPECT_EQ (derived.lookaheadMs.load(), expected.lookaheadMs.load());
    EXPECT_EQ (derived.lookaheadSamples.load(), expected.lookaheadSamples.load());
    EXPECT_EQ (derived.attackCoeff.load(), expected.attackCoeff.load());
    EXPECT_EQ (derived.releaseMs.load(), expected.releaseMs.load());
    EXPECT_EQ (derived.releaseCoeff.load(), expected.releaseCoeff.load());
    EXPECT_EQ (derived.thresholdSmoothing.load(), expected.thresholdSmoothing.load());
    EXPECT_EQ (derived.oversamplingFactor.load(), expected.oversamplingFactor.load());
    EXPECT_EQ (derived.oversamplingLatency.load(), expected.oversamplingLatency.load());
    EXPECT_EQ (processor.latencySamples.load(), fresh.latencySamples.load());
    EXPECT_EQ (processor.getLatencySamples(), fresh.getLatencySamples());
}
