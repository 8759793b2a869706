#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>

using namespace processortest;

namespace
{
/** The first value the editor read that it could not have drawn. */
struct BadReading
{
    std::string what;
    float value = 0.0f;
    int iteration = -1;
};

/** Checks each read-out as the editor relies on it, keeping the first one outside. */
class ReadingCheck
{
public:
    explicit ReadingCheck (int iterationToReport)
        : iteration (iterationToReport) {}

    void finite (const char* what, float value) { expect (what, value, std::isfinite (value)); }

    // A loudness read-out never falls below -200 dB and is never NaN; it may be +inf.
    void loudness (const char* what, float value) { expect (what, value, value >= -200.0f); }

    void within (const char* what, float value, float low, float high) { expect (what, value, value >= low && value <= high); }

    BadReading first;

private:
    void expect (const char* what, float value, bool ok)
    {
        if (! ok && first.iteration < 0)
            first = { what, value, iteration };
    }

    int iteration;
};

/** What the editor's timer and paint read, read the way they will: directly, while audio runs. */
BadReading readLikeTheEditor (TavimoLimiterAudioProcessor& processor, int iteration)
{
    ReadingCheck check (iteration);

    if (processor.channelsChanged.load() != 0)
    {
        check.within ("numChannels", (float) processor.numChannels.load(), 1.0f, 2.0f);
        processor.channelsChanged = 0;
    }

    // The input is finite noise, so the input and output read-outs stay finite. The matched one
    // carries matchGainDb, which a long enough run of large gain and threshold jumps pushes
    // hundreds of dB past its limits; its energy then overflows to +inf, a reading the editor shows.
    check.within ("inputLufs", processor.inputLufs, -200.0f, std::numeric_limits<float>::max());
    check.within ("outputLufs", processor.outputLufs, -200.0f, std::numeric_limits<float>::max());
    check.loudness ("matchedLufs", processor.matchedLufs);
    check.finite ("cpuLoad", processor.cpuLoad);
    check.finite ("matchGainDb", processor.matchGainDb);
    check.finite ("thresholdDb", processor.thresholdDb);
    check.finite ("inputPeak", processor.inputPeak.peakHoldDb);
    check.finite ("outputPeak", processor.outputPeak.peakHoldDb);
    check.within ("switches", (float) (processor.matchOn + processor.bypassed), 0.0f, 2.0f);
    check.within ("displayRate", (float) processor.displayRate, 1.0f, 1000.0f);

    auto& limiter = processor.limiter;
    check.finite ("limiter.thresholdDb", limiter.thresholdDb);
    check.finite ("autoThresholdOffsetDb[0]", limiter.autoThresholdOffsetDb[0]);
    check.finite ("autoThresholdOffsetDb[1]", limiter.autoThresholdOffsetDb[1]);
    check.within ("engine switches", (float) (limiter.oversamplingOn + limiter.autoThresholdOn + limiter.clipperOn), 0.0f, 3.0f);

    for (size_t i = 0; i < LimiterEngine::tableSize; i += 7)
        check.within ("softClipTable", limiter.softClipTable[i].load(), -1.0f, 1.0f);

    // The timer follows the write position only while the audio thread is not writing.
    if (processor.historyWriting.load() == 0)
        check.within ("historyIndex", (float) processor.historyIndex.load(), 0.0f, (float) (TavimoLimiterAudioProcessor::historySize - 1));

    // Paint: draw the rings while holding the reading flag.
    processor.historyReading = 1;

    for (size_t i = 0; i < (size_t) TavimoLimiterAudioProcessor::historySize; ++i)
    {
        check.finite ("historyMaxL", processor.historyMaxL[i]);
        check.finite ("historyMinL", processor.historyMinL[i]);
        check.finite ("historyMaxR", processor.historyMaxR[i]);
        check.finite ("historyMinR", processor.historyMinR[i]);
    }

    processor.historyReading = 0;
    return check.first;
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
    BadReading firstBad;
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

        const auto reading = readLikeTheEditor (processor, iteration);

        if (firstBad.iteration < 0)
            firstBad = reading;

        ++iteration;
    }

    audio.join();

    EXPECT_EQ (blocksDone.load(), 1500);
    EXPECT_GT (iteration, 10);
    EXPECT_EQ (firstBad.iteration, -1) << firstBad.what << " read " << firstBad.value << " at iteration " << firstBad.iteration;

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

struct FarMatchGainCase
{
    const char* name;
    float matchGainDb;
};

void PrintTo (const FarMatchGainCase& c, std::ostream* os)
{
    *os << c.name;
}

class FarMatchGain : public ::testing::TestWithParam<FarMatchGainCase>
{
};

TEST_P (FarMatchGain, LeavesEveryReadOutDrawable)
{
    // Where a run of parameter jumps leaves the match gain, the next blocks run on from: the
    // matched energy overflows (400 dB) or the gain itself does (800 dB).
    auto processor = makePrepared (48000.0, 256);
    setParameter (*processor, "match", 1.0f);
    juce::MidiBuffer midi;

    for (int b = 0; b < 20; ++b)
    {
        auto block = noise (2, 256, 0.9f, b + 1);
        processor->processBlock (block, midi);
    }

    processor->matchGainDb = GetParam().matchGainDb;

    for (int b = 0; b < 40; ++b)
    {
        auto block = noise (2, 256, 0.9f, b + 100);
        processor->processBlock (block, midi);

        const auto reading = readLikeTheEditor (*processor, b);
        ASSERT_EQ (reading.iteration, -1) << reading.what << " read " << reading.value << " after block " << b;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases,
                          FarMatchGain,
                          ::testing::Values (FarMatchGainCase { "MatchedEnergyOverflows", 400.0f },
                                             FarMatchGainCase { "MatchGainOverflows", 800.0f }),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });
