/*
 * Checks what prepareToPlay sets up and when a changed latency reaches the host. A first call, or
 * one with a new block size, is expected to prepare afresh, report the latency and drop a pending
 * change; a repeated call with the same values sets the channels flag and leaves the rest running.
 * Between preparations, a change to the look-ahead, the oversampling or the compressor marks
 * pendingLatency, and processBlock then counts the seconds until the report. Expected latencies
 * come mostly from referenceLatency, which works them out apart from the processor.
 */
#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

using namespace processortest;

namespace
{
struct StepCase
{
    double sampleRate;
    int samplesPerPoint;
};

// GoogleTest finds this through the argument's type and prints it with a failing case, in place of
// the raw bytes of the struct.
void PrintTo (const StepCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz";
}

class HistoryStep : public ::testing::TestWithParam<StepCase>
{
};

// Lets the processor's time counters advance by numBlocks * blockSize samples. processBlock writes
// its output into the buffer it is given, so the block is cleared again before each call.
void processSilence (TavimoLimiterAudioProcessor& processor, int numBlocks, int blockSize)
{
    juce::AudioBuffer<float> block (processor.numChannels.load(), blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        block.clear();
        processor.processBlock (block, midi);
    }
}
} // namespace

TEST_P (HistoryStep, FollowsTheSampleRateAtTheDisplayRate)
{
    auto processor = makePrepared (GetParam().sampleRate, 512);
    EXPECT_EQ (processor->historySamplesPerPoint.load(), GetParam().samplesPerPoint);
}

// The four pairs fit the whole part of the rate divided by 3000, plus one: 44100 / 3000 is 14.7,
// giving 15, and 48000 / 3000 is 16, giving 17.
INSTANTIATE_TEST_SUITE_P (Rates,
                          HistoryStep,
                          ::testing::Values (StepCase { 44100.0, 15 }, StepCase { 48000.0, 17 }, StepCase { 96000.0, 33 }, StepCase { 192000.0, 65 }));

// A comparison with the values already held cannot be the whole condition for preparing, or this
// call would be skipped. The last check also pins the starting settings: 10 ms look-ahead with
// oversampling and compressor on, so 441 look-ahead samples plus the oversampler's part.
TEST (Preparation, FirstCallPreparesEvenWithTheConstructorsValues)
{
    TavimoLimiterAudioProcessor processor;
    processor.prepareToPlay (44100.0, 4096);

    EXPECT_EQ (processor.prepared.load(), 1);
    EXPECT_EQ (processor.channelsChanged.load(), 1);
    EXPECT_EQ (processor.historySamplesPerPoint.load(), 15);
    EXPECT_EQ (processor.getLatencySamples(), referenceLatency (44100.0, 10.0f, true, true, 2, 4096));
}

TEST (Preparation, UnchangedCallOnlyFlagsTheChannelsAndAChangedBlockSizePreparesAgain)
{
    auto processor = makePrepared (48000.0, 512);
    const auto reported = processor->getLatencySamples();

    // Cleared by hand so that the 1 seen after the next prepareToPlay must come from that call.
    processor->channelsChanged = 0;
    setParameter (*processor, "lookahead", 5.0f);
    ASSERT_EQ (processor->pendingLatency.load().pending, 1);

    processor->releaseResources();
    processor->prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor->channelsChanged.load(), 1);
    EXPECT_EQ (processor->pendingLatency.load().pending, 1) << "an unchanged call keeps a change pending";
    EXPECT_EQ (processor->getLatencySamples(), reported) << "and reports nothing";

    // The new block size is a real change, so the pending 5 ms is taken up at once, without the
    // wait of two seconds: 240 look-ahead samples at 48 kHz plus the oversampler's delay.
    processor->prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor->pendingLatency.load().pending, 0);
    EXPECT_EQ (processor->getLatencySamples(), referenceLatency (48000.0, 5.0f, true, true, 2, 256));
    EXPECT_EQ (processor->latencySamples.load(), processor->getLatencySamples());
}

namespace
{
struct LatencyCase
{
    double sampleRate;
    float lookaheadMs;
    bool oversampling;
    bool compressor;
};

void PrintTo (const LatencyCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, look-ahead " << c.lookaheadMs << " ms, oversampling " << c.oversampling << ", compressor " << c.compressor;
}

class LatencyFormula : public ::testing::TestWithParam<LatencyCase>
{
};
} // namespace

TEST_P (LatencyFormula, IsTheRoundedOversamplerLatencyPlusTheLookahead)
{
    const auto& c = GetParam();
    TavimoLimiterAudioProcessor processor;
    setParameter (processor, "lookahead", c.lookaheadMs);
    setParameter (processor, "oversamp", c.oversampling ? 1.0f : 0.0f);
    setParameter (processor, "compress", c.compressor ? 1.0f : 0.0f);
    processor.prepareToPlay (c.sampleRate, 480);

    // The look-ahead is read back because setting it goes through the 0 to 1 range and may land on
    // a slightly different float; near a whole sample, truncation would turn that into a
    // difference of one.
    const auto expected = referenceLatency (c.sampleRate, getParameter (processor, "lookahead"), c.oversampling, c.compressor, 2, 480);
    EXPECT_EQ (processor.getLatencySamples(), expected);
    EXPECT_EQ (processor.latencySamples.load(), expected);
}

// The third case has both parts off and so expects 0; the last has a look-ahead of 0 ms, which
// leaves the oversampler's part alone.
INSTANTIATE_TEST_SUITE_P (Settings,
                          LatencyFormula,
                          ::testing::Values (LatencyCase { 44100.0, 10.0f, false, true },
                                             LatencyCase { 44100.0, 5.0f, false, true },
                                             LatencyCase { 48000.0, 10.0f, false, false },
                                             LatencyCase { 48000.0, 10.0f, true, false },
                                             LatencyCase { 48000.0, 10.0f, true, true },
                                             LatencyCase { 96000.0, 15.0f, true, true },
                                             LatencyCase { 96000.0, 0.0f, true, true }));

TEST (LatencyFormula, WorkedLookaheadSamples)
{
    // 10 ms at 44.1 kHz is 441 samples and 5 ms is 220 (truncated).
    for (const auto& [ms, samples] : { std::pair<float, int> { 10.0f, 441 }, std::pair<float, int> { 5.0f, 220 } })
    {
        TavimoLimiterAudioProcessor processor;
        setParameter (processor, "oversamp", 0.0f);
        setParameter (processor, "lookahead", ms);
        processor.prepareToPlay (44100.0, 512);
        EXPECT_EQ (processor.getLatencySamples(), samples) << ms << " ms";
    }
}

namespace
{
// At 32768 Hz a block of 4096 samples lasts exactly 0.125 s, so the sums below are exact.
constexpr double exactRate = 32768.0;
constexpr int exactBlock = 4096;

// With oversampling off, the latency is the truncated look-ahead alone: at 32768 Hz, 10 ms gives
// 327 samples, 5 ms 163 and 2 ms 65, so the tests can tell which setting was reported.
std::unique_ptr<TavimoLimiterAudioProcessor> makeForDeferredReport()
{
    auto processor = std::make_unique<TavimoLimiterAudioProcessor>();
    setParameter (*processor, "oversamp", 0.0f);
    processor->prepareToPlay (exactRate, exactBlock);
    return processor;
}

int lookaheadLatency (float ms)
{
    return referenceLatency (exactRate, ms, false, true, 2, exactBlock);
}
} // namespace

TEST (DeferredLatency, ReportsOnlyAfterMoreThanTwoSecondsSinceTheLastChange)
{
    auto processor = makeForDeferredReport();
    const auto initial = lookaheadLatency (10.0f);
    ASSERT_EQ (processor->getLatencySamples(), initial);

    setParameter (*processor, "lookahead", 5.0f);
    processSilence (*processor, 12, exactBlock); // 1.5 s
    EXPECT_EQ (processor->getLatencySamples(), initial);

    // A second change restarts the count.
    setParameter (*processor, "lookahead", 2.0f);
    processSilence (*processor, 16, exactBlock); // exactly 2.0 s: not yet
    EXPECT_EQ (processor->getLatencySamples(), initial);
    EXPECT_EQ (processor->pendingLatency.load().seconds, 2.0f);

    // One more block makes 2.125 s, past the limit. Had the second change not restarted the count,
    // the 1.5 s before it would have brought the report in the fifth block after it.
    processSilence (*processor, 1, exactBlock);
    EXPECT_EQ (processor->getLatencySamples(), lookaheadLatency (2.0f)) << "the value of the moment of the report";
    EXPECT_EQ (processor->latencySamples.load(), processor->getLatencySamples());
    EXPECT_EQ (processor->pendingLatency.load().pending, 0);
}

TEST (DeferredLatency, OnlyLookaheadOversamplingAndCompressorMarkAChange)
{
    struct MarkCase
    {
        const char* id;
        float value;
        bool marks;
    };

    // The first three values differ from the starting settings, so each of them is a real change.
    const MarkCase cases[] = {
        { "lookahead", 10.0f + 0.01f, true },
        { "oversamp", 0.0f, true },
        { "compress", 0.0f, true },
        { "gain", 3.0f, false },
        { "threshold", -3.0f, false },
        { "clipsoft", 50.0f, false },
        { "knee", 1.0f, false },
        { "autothresh", 1.0f, false },
        { "match", 1.0f, false },
        { "unmatch", 0.0f, false },
        { "clipon", 0.0f, false },
        { "bypass", 1.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto processor = makePrepared (48000.0, 512);
        // Starting from a known mark, none pending and 5 s counted, shows both effects: a change
        // that counts sets pending and returns the seconds to 0, another leaves both as they were.
        processor->pendingLatency = { 0, 5.0f };
        setParameter (*processor, c.id, c.value);
        const auto mark = processor->pendingLatency.load();
        EXPECT_EQ (mark.pending, c.marks ? 1 : 0);
        EXPECT_EQ (mark.seconds, c.marks ? 0.0f : 5.0f);
    }
}

// The mark follows the change of the parameter, not a comparison of the old and the new latency.
TEST (DeferredLatency, AChangeThatKeepsTheLatencyStillMarks)
{
    auto processor = makePrepared (48000.0, 512);
    const auto before = processor->limiter.lookaheadSamples.load();

    setParameter (*processor, "lookahead", 10.01f); // 480.48 samples: still 480
    EXPECT_EQ (processor->limiter.lookaheadSamples.load(), before);
    EXPECT_EQ (processor->pendingLatency.load().pending, 1);
}

// No block has to be played for this report: the first preparation takes up the new setting and
// clears the mark. At 4 ms the latency is 131 samples.
TEST (DeferredLatency, AChangeBeforeTheFirstPreparationWaitsForIt)
{
    TavimoLimiterAudioProcessor processor;
    setParameter (processor, "oversamp", 0.0f);
    setParameter (processor, "lookahead", 4.0f);
    EXPECT_EQ (processor.pendingLatency.load().pending, 1);

    processor.prepareToPlay (exactRate, exactBlock);
    EXPECT_EQ (processor.pendingLatency.load().pending, 0);
    EXPECT_EQ (processor.getLatencySamples(), lookaheadLatency (getParameter (processor, "lookahead")));
}

TEST (Preparation, AnUnchangedCallKeepsTheMetersRunningAndAChangedOneRestartsThem)
{
    auto processor = makePrepared (48000.0, 480);
    const auto signal = noise (2, 48000, 0.5f, 9);
    // One second of noise sets the level to compare with. The 10 ms block after the unchanged call
    // adds about 1 % more signal, some 0.04 dB, well inside the 0.5 dB allowed.
    processInBlocks (*processor, signal, 480);
    const auto settled = processor->inputLufs.load();

    // A fresh loudness meter would read one block of a 3 s window: about 25 dB lower.
    processor->prepareToPlay (48000.0, 480);
    auto block = noise (2, 480, 0.5f, 10);
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    EXPECT_NEAR (processor->inputLufs.load(), settled, 0.5f);

    // The new block size restarts the meter. A block of 240 samples is 5 ms, a 200th of the second
    // played before, which is 23 dB less energy, so a fall of more than 20 dB tells a fresh meter
    // from one that kept running.
    processor->prepareToPlay (48000.0, 240);
    block = noise (2, 240, 0.5f, 11);
    processor->processBlock (block, midi);
    EXPECT_LT (processor->inputLufs.load(), settled - 20.0f);
}
