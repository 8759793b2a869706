/*
 * Checks what the processor tells a host without any audio being played: its fixed answers, its
 * state straight after construction, that an editor can be made, and which bus layouts it accepts.
 * Every test builds its own processor and never prepares it, so the values seen are those the
 * constructor leaves. The layout checks run once per row of a table, with one input and one output
 * bus each.
 */
#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

using namespace processortest;

TEST (HostAnswers, ConstantAnswers)
{
    TavimoLimiterAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Tavimo Limiter");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());

    // Selecting a program that does not exist must leave the current one at 0, since there is just
    // one.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // The counts are asserted, not merely expected, because getBus gives a null pointer for a
    // missing bus and the lines below dereference it.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabled());
}

TEST (HostAnswers, NewProcessorStartsFromItsInitialValues)
{
    TavimoLimiterAudioProcessor processor;

    EXPECT_EQ (processor.sampleRate.load(), 44100.0);
    EXPECT_EQ (processor.numChannels.load(), 2);
    EXPECT_EQ (processor.blockSize, 4096);
    EXPECT_EQ (processor.displayRate.load(), 60);
    EXPECT_EQ (processor.historySamplesPerPoint.load(), 1);
    EXPECT_EQ (processor.previousGain, 1.0f);
    EXPECT_EQ (processor.previousMatchGain, 1.0f);
    EXPECT_EQ (processor.inputLufs.load(), -20.0f);
    EXPECT_EQ (processor.outputLufs.load(), -20.0f);
    EXPECT_EQ (processor.matchedLufs.load(), -20.0f);
    EXPECT_EQ (processor.prepared.load(), 0);
    EXPECT_EQ (processor.thresholdDb.load(), 0.0f);
    EXPECT_EQ (processor.matchGainDb.load(), 0.0f);

    // History's first point relies on these zeros: its slot is not primed with -2 and 2 as later
    // ones are.
    for (int i = 0; i < TavimoLimiterAudioProcessor::historySize; ++i)
    {
        const auto index = (size_t) i;
        ASSERT_EQ (processor.historyMaxL[index].load(), 0.0f) << i;
        ASSERT_EQ (processor.historyMaxR[index].load(), 0.0f) << i;
        ASSERT_EQ (processor.historyMinL[index].load(), 0.0f) << i;
        ASSERT_EQ (processor.historyMinR[index].load(), 0.0f) << i;
    }
}

TEST (HostAnswers, EditorIsCreated)
{
    TavimoLimiterAudioProcessor processor;
    // Declared after the processor so that it is destroyed first; an editor refers to its
    // processor until it is gone.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (editor, nullptr);
}

namespace
{
struct LayoutCase
{
    const char* name;
    int inputChannels; // 0: disabled, 6: 5.1
    int outputChannels;
    bool supported;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase. Failures then show the row's name instead of raw bytes.
void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

juce::AudioChannelSet channelSet (int channels)
{
    switch (channels)
    {
        case 0:
            return juce::AudioChannelSet::disabled();
        case 1:
            return juce::AudioChannelSet::mono();
        case 2:
            return juce::AudioChannelSet::stereo();
        // Every count other than 0, 1 and 2 ends up here, so a row with 4 channels would silently
        // be tested as 5.1.
        default:
            return juce::AudioChannelSet::create5point1();
    }
}

class BusLayouts : public ::testing::TestWithParam<LayoutCase>
{
};
} // namespace

TEST_P (BusLayouts, AcceptsOnlyEqualMonoOrStereo)
{
    const auto& c = GetParam();
    TavimoLimiterAudioProcessor processor;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet (c.inputChannels));
    layout.outputBuses.add (channelSet (c.outputChannels));

    EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported);
    // The public JUCE entry point also compares the number of buses before asking
    // isBusesLayoutSupported, so the layout needs exactly one bus in each direction to get that
    // far.
    EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported);
}

// Equal channel counts are not enough: 5.1 to 5.1 and disabled to disabled are both refused. The
// names become part of the test names, so they must be unique and free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P (Layouts,
                          BusLayouts,
                          ::testing::Values (LayoutCase { "MonoMono", 1, 1, true },
                                             LayoutCase { "StereoStereo", 2, 2, true },
                                             LayoutCase { "StereoMono", 2, 1, false },
                                             LayoutCase { "MonoStereo", 1, 2, false },
                                             LayoutCase { "FiveOneFiveOne", 6, 6, false },
                                             LayoutCase { "OutputDisabled", 2, 0, false },
                                             LayoutCase { "BothDisabled", 0, 0, false }),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });
