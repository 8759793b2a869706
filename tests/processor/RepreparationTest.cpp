// A second prepareToPlay that changes any one of sample rate, block size and channel count
// prepares everything again, as the first one did.

#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using namespace processortest;

namespace
{
// The values for the second preparation. Each entry in the table differs in one field from the
// stereo, 44100 Hz, 512-sample preparation that the test begins with.
struct ChangeCase
{
    const char* name;
    double sampleRate;
    int blockSize;
    int channels;

    friend std::ostream& operator<< (std::ostream& out, const ChangeCase& c)
    {
        return out << c.name;
    }
};

class Repreparation : public ::testing::TestWithParam<ChangeCase>
{
};
} // namespace

TEST_P (Repreparation, PreparesMetersEngineBuffersAndLatencyForTheNewValues)
{
    const auto& c = GetParam();
    auto processor = makePrepared (44100.0, 512);

    // Meters with something in them, so that a restart shows.
    processInBlocks (*processor, noise (2, 44100, 0.5f, 8392829), 512);
    // A restarted meter reads -200, so the checks for that value further down prove something only
    // if the meter has risen well above it first.
    ASSERT_GT (processor->inputLoudness.getLoudness(), -100.0f);

    // The processor starts out in stereo, and the new layout must be in place before the second
    // prepareToPlay reads it.
    if (c.channels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        ASSERT_TRUE (processor->setBusesLayout (mono));
    }

    processor->prepareToPlay (c.sampleRate, c.blockSize);

    const auto lookahead = getParameter (*processor, "lookahead");
    const auto& engine = processor->limiter;

    EXPECT_EQ (engine.sampleRate.load(), c.sampleRate);
    EXPECT_EQ (engine.blockSize, c.blockSize);
    EXPECT_EQ (engine.numChannels, c.channels);
    // The expected value repeats the float arithmetic and its truncation: 22050 Hz with 10 ms
    // gives 220.5, hence 220 samples.
    EXPECT_EQ (engine.lookaheadSamples.load(), (int) (((float) c.sampleRate * 0.001f) * lookahead));
    EXPECT_FLOAT_EQ (engine.peakDecayPerSample.load(), (float) (650.0 / c.sampleRate));
    EXPECT_FLOAT_EQ (engine.autoThresholdDecayPerSample.load(), (float) (0.5 / c.sampleRate));

    // The factor lies slightly above 0.1 and the product is rounded up, so 48000 Hz gives 4801
    // samples per slot, not 4800. Writing 0.1 here would change the expected count.
    const auto slot = (int) std::ceil ((float) c.sampleRate * 0.100000009f);
    EXPECT_EQ (processor->inputPeak.samplesPerSlot, slot);
    EXPECT_EQ (processor->outputPeak.samplesPerSlot, slot);
    // Rounded up as well: 44100 Hz gives 14.7, hence 15 samples per point.
    EXPECT_EQ (processor->historySamplesPerPoint.load(), (int) std::ceil ((float) c.sampleRate * 0.020000001f / 60.0f));

    EXPECT_EQ (processor->dryBuffer.getNumChannels(), c.channels);
    EXPECT_EQ (processor->dryBuffer.getNumSamples(), c.blockSize);
    EXPECT_EQ (processor->matchBuffer.getNumChannels(), c.channels);
    EXPECT_EQ (processor->matchBuffer.getNumSamples(), c.blockSize);

    EXPECT_EQ (processor->inputLoudness.getLoudness(), -200.0f) << "the loudness meters start afresh";
    EXPECT_EQ (processor->outputLoudness.getLoudness(), -200.0f);
    EXPECT_EQ (processor->matchedLoudness.getLoudness(), -200.0f);

    // The two true arguments stand for oversampling and compressor, which this test leaves at
    // their defaults.
    EXPECT_EQ (processor->getLatencySamples(), referenceLatency (c.sampleRate, lookahead, true, true, c.channels, c.blockSize));
}

INSTANTIATE_TEST_SUITE_P (OneValueChanged,
                          Repreparation,
                          ::testing::Values (ChangeCase { "sample rate up", 48000.0, 512, 2 },
                                             ChangeCase { "sample rate down", 22050.0, 512, 2 },
                                             ChangeCase { "block size", 44100.0, 1024, 2 },
                                             ChangeCase { "channel count", 44100.0, 512, 1 }));
