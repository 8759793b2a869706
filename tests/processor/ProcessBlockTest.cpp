/*
 * Drives processBlock and processBlockBypassed with constants, noise, sines and silence and checks
 * the samples and read-outs that come back. Settings made before prepareToPlay are part of the
 * latency reported there; those made afterwards take effect while blocks run. processBlock works
 * in place and carries ramps, delays and meters from one block to the next, so the order and
 * length of the blocks are part of what is expected.
 */
#include "ProcessorTestHelpers.h"
#include "helpers/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace processortest;

namespace
{
/** Compressor, clipper and oversampling off: the engine passes the signal unchanged. */
std::unique_ptr<TavimoLimiterAudioProcessor> makeTransparent (double sampleRate, int blockSize)
{
    auto processor = std::make_unique<TavimoLimiterAudioProcessor>();
    // Set before prepareToPlay so that the latency it works with is 0: neither the oversampler nor
    // the look-ahead adds delay, and the tests can compare output and input at the same index.
    setParameter (*processor, "oversamp", 0.0f);
    setParameter (*processor, "compress", 0.0f);
    setParameter (*processor, "clipon", 0.0f);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}
} // namespace

TEST (ProcessBlock, GainChangeRampsOverTheNextBlock)
{
    constexpr int n = 512;
    auto processor = makeTransparent (48000.0, n);
    juce::MidiBuffer midi;

    // This block runs at the starting gain of 1, which gives the ramp in the next block a known
    // start.
    auto block = testsignals::constant (2, n, 0.25f);
    processor->processBlock (block, midi);
    EXPECT_FLOAT_EQ (block.getSample (0, n - 1), 0.25f);

    setParameter (*processor, "gain", 6.0f);
    const auto target = std::pow (10.0f, 6.0f / 20.0f); // 1.9953

    block = testsignals::constant (2, n, 0.25f);
    processor->processBlock (block, midi);

    // The gain rises in a straight line from 1 towards 1.9953: sample 0 still gives 0.25, sample
    // 256 gives 0.25 * 1.4976 = 0.3744, and sample 511 stays one step short of the target, which
    // the first sample of the next block has reached.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (block.getSample (c, i), 0.25f * (1.0f + (target - 1.0f) * (float) i / (float) n), 1.0e-5f) << "channel " << c << " sample " << i;

    block = testsignals::constant (2, n, 0.25f);
    processor->processBlock (block, midi);

    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (block.getSample (1, i), 0.25f * target, 2.0e-6f) << i;
}

namespace
{
// The three defaulted members let a case give just its two switches: { false, true } runs at 48
// kHz with a 10 ms look-ahead and the bypass parameter.
struct BypassCase
{
    bool oversampling;
    bool compressor;
    double rate = 48000.0;
    float lookaheadMs = 10.0f;
    bool host = false; // the host's bypass (processBlockBypassed) in place of the "bypass" parameter
};

void PrintTo (const BypassCase& c, std::ostream* os)
{
    *os << (c.host ? "host's bypass, " : "") << c.rate << " Hz, look-ahead " << c.lookaheadMs << " ms, oversampling " << c.oversampling << ", compressor " << c.compressor;
}

class BypassOutput : public ::testing::TestWithParam<BypassCase>
{
};
} // namespace

TEST_P (BypassOutput, IsTheInputDelayedByTheReportedLatency)
{
    const auto& c = GetParam();
    constexpr int n = 480;

    TavimoLimiterAudioProcessor processor;
    setParameter (processor, "oversamp", c.oversampling ? 1.0f : 0.0f);
    setParameter (processor, "compress", c.compressor ? 1.0f : 0.0f);
    setParameter (processor, "lookahead", c.lookaheadMs);
    // A case uses one bypass, not both. With the host's, the parameter stays off, so the dry
    // output must come from processBlockBypassed itself.
    setParameter (processor, "bypass", c.host ? 0.0f : 1.0f);
    setParameter (processor, "gain", 6.0f); // the dry path takes no gain
    processor.prepareToPlay (c.rate, n);

    const auto latency = processor.getLatencySamples();
    ASSERT_EQ (latency, referenceLatency (c.rate, c.lookaheadMs, c.oversampling, c.compressor, 2, n));

    // The input must outlast the latency, or no delayed sample would be left to compare. At 384
    // kHz a look-ahead of 15 ms is 5760 samples, twelve blocks of 480, before the oversampler's
    // part; 9600 samples are played.
    const auto input = noise (2, n * 20, 0.9f, 8392829);
    const auto output = processInBlocks (processor, input, n, c.host);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), i < latency ? 0.0f : input.getSample (ch, i - latency)) << "channel " << ch << " sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Settings,
                          BypassOutput,
                          ::testing::Values (BypassCase { false, false },
                                             BypassCase { false, true },
                                             BypassCase { true, false },
                                             BypassCase { true, true },
                                             // The largest latencies: well over 4096 samples at these rates.
                                             BypassCase { true, true, 352800.0, 15.0f },
                                             BypassCase { true, true, 384000.0, 15.0f },
                                             BypassCase { false, true, 384000.0, 15.0f },
                                             BypassCase { false, false, 48000.0, 10.0f, true },
                                             BypassCase { true, true, 44100.0, 10.0f, true },
                                             BypassCase { false, true, 96000.0, 10.0f, true },
                                             BypassCase { true, true, 384000.0, 15.0f, true }));

TEST (HostBypass, EngagingAndReleasingItSoundsAsThePluginsOwnBypassDoes)
{
    // The same blocks bypassed once by the host and once by the "bypass" parameter: the output,
    // across both switches, and everything the editor shows must be the same.
    constexpr int n = 480;
    const auto input = noise (2, n * 60, 1.2f, 4);
    // Bypassed in blocks 10 to 24 and 40 to 59. The run engages the bypass twice, releases it once
    // and ends bypassed, so the read-outs are compared in that state.
    auto isBypassedBlock = [] (int b)
    { return (b >= 10 && b < 25) || b >= 40; };

    auto runThrough = [&] (TavimoLimiterAudioProcessor& processor, bool byHost)
    {
        juce::AudioBuffer<float> output (2, input.getNumSamples());
        juce::MidiBuffer midi;

        for (int b = 0; b < 60; ++b)
        {
            juce::AudioBuffer<float> block (2, n);

            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, input, c, b * n, n);

            if (byHost)
            {
                if (isBypassedBlock (b))
                    processor.processBlockBypassed (block, midi);
                else
                    processor.processBlock (block, midi);
            }
            else
            {
                // Set before the block is processed, so that a switch falls on the same block
                // boundary as the host's change from one call to the other.
                setParameter (processor, "bypass", isBypassedBlock (b) ? 1.0f : 0.0f);
                processor.processBlock (block, midi);
            }

            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, b * n, block, c, 0, n);
        }

        return output;
    };

    // The bypass leaves from, and returns to, either the processed or the matched signal, so both
    // output choices are run.
    for (const auto matched : { false, true })
    {
        SCOPED_TRACE (matched ? "matched" : "processed");
        auto byHost = makePrepared (48000.0, n);
        auto byParameter = makePrepared (48000.0, n);
        setParameter (*byHost, "match", matched ? 1.0f : 0.0f);
        setParameter (*byParameter, "match", matched ? 1.0f : 0.0f);

        const auto hostOutput = runThrough (*byHost, true);
        const auto parameterOutput = runThrough (*byParameter, false);

        // Comparing bytes is stricter than ==: 0.0f and -0.0f count as different here.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (hostOutput.getReadPointer (ch), parameterOutput.getReadPointer (ch), sizeof (float) * (size_t) hostOutput.getNumSamples()), 0) << "channel " << ch;

        EXPECT_EQ (byHost->inputLufs.load(), byParameter->inputLufs.load());
        EXPECT_EQ (byHost->outputLufs.load(), byParameter->outputLufs.load());
        EXPECT_EQ (byHost->matchedLufs.load(), byParameter->matchedLufs.load());
        EXPECT_EQ (byHost->matchGainDb.load(), byParameter->matchGainDb.load());
        EXPECT_EQ (byHost->inputPeak.peakHoldDb.load(), byParameter->inputPeak.peakHoldDb.load());
        EXPECT_EQ (byHost->outputPeak.peakHoldDb.load(), byParameter->outputPeak.peakHoldDb.load());
        EXPECT_EQ (byHost->historyIndex.load(), byParameter->historyIndex.load());

        for (size_t i = 0; i < (size_t) TavimoLimiterAudioProcessor::historySize; ++i)
        {
            ASSERT_EQ (byHost->historyMaxL[i].load(), byParameter->historyMaxL[i].load()) << i;
            ASSERT_EQ (byHost->historyMinR[i].load(), byParameter->historyMinR[i].load()) << i;
        }

        EXPECT_EQ (byHost->bypassed.load(), 0) << "the host's bypass leaves the parameter alone";
    }
}

// Two parts: first the output must equal matchBuffer sample for sample, then a second pair of
// processors shows which gains turn the processed signal into the matched one.
TEST (ProcessBlock, OutputIsTheMatchedSignalWhileMatchIsOnAndBypassOff)
{
    auto processor = makePrepared (48000.0, 512);
    setParameter (*processor, "match", 1.0f);
    juce::MidiBuffer midi;

    for (int b = 0; b < 40; ++b)
    {
        auto block = noise (2, 512, 0.5f, 100 + b);
        processor->processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (block.getSample (c, i), processor->matchBuffer.getSample (c, i)) << "block " << b;
    }

    // The matched signal is the processed one with both stages' make-up and the match gain on it.
    auto plain = makePrepared (48000.0, 512);
    auto matching = makePrepared (48000.0, 512);
    setParameter (*matching, "match", 1.0f);

    for (int b = 0; b < 20; ++b)
    {
        auto processed = noise (2, 512, 0.9f, 300 + b);
        auto matched = processed;
        // Both ends of the ramp are read before processBlock, because the call may move them on.
        // The gain heard in a block thus comes from the measurement made up to the end of the
        // block before.
        const auto rampStart = matching->previousMatchGain;
        const auto rampEnd = std::pow (10.0f, matching->matchGainDb.load() / 20.0f);
        plain->processBlock (processed, midi);
        matching->processBlock (matched, midi);

        for (int c = 0; c < 2; ++c)
        {
            // The make-up of the two stages adds in dB, separately for each channel: 2 dB and 1 dB
            // make 3 dB, a factor of 1.4125. It is read after the call, so it belongs to the block
            // just played.
            const auto makeupDb = matching->limiter.compTracker.makeupDb[(size_t) c] + matching->limiter.clipTracker.makeupDb[(size_t) c];
            const auto makeup = std::pow (10.0f, makeupDb / 20.0f);

            // The match gain ramps from the last block's value to this block's.
            for (int i = 0; i < 512; ++i)
            {
                const auto gain = makeup * (rampStart + (rampEnd - rampStart) * (float) i / 512.0f);
                ASSERT_NEAR (matched.getSample (c, i), processed.getSample (c, i) * gain, 4.0e-5f) << "block " << b << " sample " << i;
            }
        }
    }
}

namespace
{
struct CeilingCase
{
    bool oversampling;
    bool compressor;
    float thresholdDb;
};

void PrintTo (const CeilingCase& c, std::ostream* os)
{
    *os << "oversampling " << c.oversampling << ", compressor " << c.compressor << ", threshold " << c.thresholdDb << " dB";
}

class ClipperCeiling : public ::testing::TestWithParam<CeilingCase>
{
};
} // namespace

TEST_P (ClipperCeiling, ASignalTwelveDecibelsOverFullScaleStaysAtTheThreshold)
{
    const auto& c = GetParam();
    TavimoLimiterAudioProcessor processor;
    setParameter (processor, "oversamp", c.oversampling ? 1.0f : 0.0f);
    setParameter (processor, "compress", c.compressor ? 1.0f : 0.0f);
    setParameter (processor, "threshold", c.thresholdDb);
    setParameter (processor, "clipsoft", 0.0f);
    processor.prepareToPlay (48000.0, 512);

    // A peak of 4 is 20 * log10 (4) = 12.04 dB over full scale, far above both ceilings: 0.944 for
    // -0.5 dB and 0.501 for -6 dB.
    const auto input = testsignals::sine (2, 48000, 48000.0, 997.0, 4.0f); // +12 dBFS
    const auto output = processInBlocks (processor, input, 512);
    // The check below leaves out the first 4800 samples, 0.1 s, which hold the latency as well as
    // the settling of the threshold. The factor 1.0001 allows for rounding and is less than 0.001
    // dB.
    const auto ceiling = std::pow (10.0f, c.thresholdDb / 20.0f);

    // The smoothed threshold the final clip uses settles within a few ms.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LE (output.getMagnitude (ch, 4800, 48000 - 4800), ceiling * 1.0001f) << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P (Settings,
                          ClipperCeiling,
                          ::testing::Values (CeilingCase { false, false, -0.5f },
                                             CeilingCase { false, true, -6.0f },
                                             CeilingCase { true, false, -0.5f },
                                             CeilingCase { true, true, -6.0f }));

TEST (ProcessBlock, WithoutOversamplingTheFinalClipLeavesTheEngineOutputAlone)
{
    // Clipper off: a +12 dBFS sine must come out of the transparent engine unclipped.
    auto processor = makeTransparent (48000.0, 512);
    // Any clip near full scale would change these peaks of 4. Exact equality at the same index
    // also requires a gain of exactly 1 and no delay.
    const auto input = testsignals::sine (2, 4096, 48000.0, 997.0, 4.0f);
    const auto output = processInBlocks (*processor, input, 512);

    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (output.getSample (0, i), input.getSample (0, i)) << i;
}

// One block of silence must bring the three loudness values to their floor of -200, so a value
// left over from construction would show.
TEST (ProcessBlock, ReadOutsReplaceTheirStartValuesOnTheFirstBlock)
{
    auto processor = makePrepared (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);

    EXPECT_EQ (processor->inputLufs.load(), -200.0f);
    EXPECT_EQ (processor->outputLufs.load(), -200.0f);
    EXPECT_EQ (processor->matchedLufs.load(), -200.0f);
}

TEST (ProcessBlock, CpuLoadAppearsOnTheBlockThatPassesOneSecond)
{
    // 4000 samples at 32 kHz are exactly 0.125 s: the eighth block reaches 1.0 s, the ninth passes it.
    auto processor = makePrepared (32000.0, 4000);
    juce::MidiBuffer midi;

    // Counting from 1 makes b the number of blocks played, so b * 0.125 is the time in seconds
    // once the block is done.
    for (int b = 1; b <= 9; ++b)
    {
        auto block = noise (2, 4000, 0.5f, b);
        processor->processBlock (block, midi);

        if (b < 9)
        {
            ASSERT_EQ (processor->cpuLoad.load(), 0.0f) << "block " << b;
        }
    }

    // Its size depends on the machine (a sanitizer build may take longer than real time),
    // so only its appearance is checked here; the benchmark measures speed.
    EXPECT_GT (processor->cpuLoad.load(), 0.0f);
    // Infinity would pass the check above, so it is ruled out here.
    EXPECT_TRUE (std::isfinite (processor->cpuLoad.load()));
}
