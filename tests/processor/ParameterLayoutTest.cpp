/*
 * Pins down the parameters the processor shows to the host: their order, ids, names, ranges,
 * defaults and texts. Two tables hold the expected values for the float parameters and the
 * switches, and the tests look each entry up by id in the parameter state. Further tests cover the
 * conversion between value and text in both directions and the values written to the saved state.
 */
#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

using namespace processortest;

namespace
{
struct FloatParameterCase
{
    // The id is the key for lookup and saved state and may differ from the displayed name:
    // "lookahead" is shown as "Timing".
    const char* id;
    const char* name;
    // A skew below 1 gives the low end more of the control's travel: for the look-ahead, position
    // 0.5 becomes 0.5^(1 / 0.5) = 0.25 of the range, or 3.75 ms.
    float start, end, interval, skew, defaultValue;
    const char* defaultText;
};

const FloatParameterCase floatCases[] = {
    { "gain", "Gain", -6.0f, 18.0f, 0.1f, 1.0f, 0.0f, "0.0dB" },
    { "threshold", "Threshold", -18.0f, 0.0f, 0.1f, 1.5f, -0.5f, "-0.5dBFS" },
    { "lookahead", "Timing", 0.0f, 15.0f, 0.01f, 0.5f, 10.0f, "10.00ms" },
    { "clipsoft", "Clipper", 0.0f, 100.0f, 1.0f, 1.0f, 30.0f, "30%" },
    { "knee", "Knee", 0.0f, 3.0f, 0.01f, 0.6f, 0.3f, "0.30dB" },
};

struct SwitchCase
{
    const char* id;
    const char* name;
    bool defaultValue;
};

const SwitchCase switchCases[] = {
    { "oversamp", "Oversampling", true },
    { "autothresh", "Auto threshold", false },
    { "match", "Loudness matched", false },
    { "unmatch", "Loudness unmatched", true },
    { "compress", "Compressor", true },
    { "clipon", "Clipper", true },
    { "bypass", "Bypass", false },
};

class ParameterLayout : public ::testing::Test
{
protected:
    // The fixture is built anew for each test, so values changed in one do not reach another.
    TavimoLimiterAudioProcessor processor;
};
} // namespace

TEST_F (ParameterLayout, DeclaresTwelveParametersInHostOrder)
{
    const auto& parameters = processor.getParameters();
    // Stops here on a wrong count, because the loop uses the same index in the list of expected
    // ids.
    ASSERT_EQ (parameters.size(), 12);

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, parameterIds()[(size_t) i]) << "position " << i;
    }

    EXPECT_EQ (processor.parameterState.state.getType().toString(), "PARAMETERS");
}

TEST_F (ParameterLayout, FloatParametersHaveTheirRangesDefaultsAndTexts)
{
    for (const auto& c : floatCases)
    {
        SCOPED_TRACE (c.id);
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (processor.parameterState.getParameter (c.id));
        ASSERT_NE (parameter, nullptr);

        // The 100 is a maximum length, well above the longest name, so nothing is cut off.
        EXPECT_EQ (parameter->getName (100), c.name);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (parameter->isAutomatable());

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.start);
        EXPECT_FLOAT_EQ (range.end, c.end);
        EXPECT_FLOAT_EQ (range.interval, c.interval);
        EXPECT_FLOAT_EQ (range.skew, c.skew);
        EXPECT_FALSE (range.symmetricSkew);

        // The cast is needed because JUCE makes this override private in AudioParameterFloat while
        // it is public in the base class. The result is normalised to 0..1 and has to be converted
        // before it can be compared in dB, ms or per cent.
        EXPECT_NEAR (parameter->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (parameter)->getDefaultValue()), c.defaultValue, 1.0e-5f);
        EXPECT_NEAR (parameter->get(), c.defaultValue, 1.0e-5f);
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.defaultText);
    }
}

TEST_F (ParameterLayout, SwitchesHaveTheirNamesAndDefaults)
{
    for (const auto& c : switchCases)
    {
        SCOPED_TRACE (c.id);
        auto* parameter = dynamic_cast<juce::AudioParameterBool*> (processor.parameterState.getParameter (c.id));
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getName (100), c.name);
        EXPECT_EQ (parameter->get(), c.defaultValue);
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (parameter)->getDefaultValue(), c.defaultValue ? 1.0f : 0.0f);
    }
}

TEST_F (ParameterLayout, ValueTextsAtTheRangeEnds)
{
    struct TextCase
    {
        const char* id;
        float value;
        int maximumLength;
        const char* text;
    };

    const TextCase cases[] = {
        { "gain", 18.0f, 100, "18.0dB" },
        { "gain", -6.0f, 100, "-6.0dB" },
        { "threshold", -18.0f, 100, "-18.0dBFS" },
        { "threshold", -0.5f, 4, "-0.5dBFS" }, // the maximum length is ignored
        { "lookahead", 0.0f, 100, "0.00ms" },
        { "lookahead", 15.0f, 100, "15.00ms" },
        { "clipsoft", 100.0f, 100, "100%" },
        { "knee", 3.0f, 100, "3.00dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        auto* parameter = processor.parameterState.getParameter (c.id);
        // getText expects a normalised value, so a plain 18.0 would be out of range; for the gain
        // it becomes 1.0.
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (c.value), c.maximumLength), c.text);
    }
}

TEST_F (ParameterLayout, TypedTextIsParsedByItsLeadingNumber)
{
    auto* gain = processor.parameterState.getParameter ("gain");

    for (const auto* text : { "12dB", "12" })
    {
        SCOPED_TRACE (text);
        // The parsed value comes back normalised: 12 dB in the range -6 to 18 is 18 / 24 = 0.75,
        // converted back here.
        EXPECT_NEAR (gain->convertFrom0to1 (gain->getValueForText (text)), 12.0f, 1.0e-4f);
    }
}

TEST_F (ParameterLayout, TheTwoClipperParametersStayApartInTheSavedState)
{
    // Both parameters carry the name "Clipper", so the id is what tells them apart.
    setParameter (processor, "clipsoft", 70.0f);
    setParameter (processor, "clipon", 0.0f);

    // copyState first writes pending parameter values into the tree; reading the state member
    // directly could still give the old ones. The tree stores real units, hence 70 and not 0.7.
    const auto state = processor.parameterState.copyState();
    EXPECT_FLOAT_EQ ((float) state.getChildWithProperty ("id", "clipsoft").getProperty ("value"), 70.0f);
    EXPECT_FLOAT_EQ ((float) state.getChildWithProperty ("id", "clipon").getProperty ("value"), 0.0f);
}
