#pragma once

#include "TavimoLimiterAudioProcessor.h"
#include "reference/PlainChain.h"

#include <gtest/gtest.h>

/** What the processor tests against the plain chain share. */
namespace chaincomparison
{
/** Hands every parameter change the processor receives on to the plain chain, with the same
    value, right after the processor has applied it. */
class ForwardingListener final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    ForwardingListener (juce::AudioProcessorValueTreeState& stateToWatch, reference::PlainChain& chainToFeed);
    ~ForwardingListener() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

private:
    juce::AudioProcessorValueTreeState& state;
    reference::PlainChain& chain;
};

/** Every read-out, peak hold, history point, gain ramp, latency field and the engine's state, bit for bit. */
::testing::AssertionResult sameChainState (TavimoLimiterAudioProcessor& production, const reference::PlainChain& plain);
} // namespace chaincomparison
