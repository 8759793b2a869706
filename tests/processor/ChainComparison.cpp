/*
 * Checks the processor under test against a plain reference chain, bit for bit. A
 * ForwardingListener feeds the processor's parameter changes to the chain, so that both work from
 * the same settings. sameChainState then compares scalars, history rings, engine settings and
 * engine state in that order, and returns the first mismatch. No audio is processed here: the
 * caller must run the same blocks through both sides before comparing.
 */
#include "ChainComparison.h"

#include "ProcessorTestHelpers.h"
#include "helpers/BitComparison.h"
#include "helpers/EngineComparison.h"

#include <utility>
#include <vector>

namespace chaincomparison
{
using bitcomparison::sameBits;

// Registering does not replay current values, so the chain must already match the processor's
// parameters at this point. Both references must outlive the listener.
ForwardingListener::ForwardingListener (juce::AudioProcessorValueTreeState& stateToWatch, reference::PlainChain& chainToFeed)
    : state (stateToWatch)
    , chain (chainToFeed)
{
    for (const auto& id : processortest::parameterIds())
        state.addParameterListener (id, this);
}

// Removes the same ids that the constructor added; otherwise the state would call a dead object on
// its next parameter change.
ForwardingListener::~ForwardingListener()
{
    for (const auto& id : processortest::parameterIds())
        state.removeParameterListener (id, this);
}

void ForwardingListener::parameterChanged (const juce::String& parameterID, float newValue)
{
    // The value arrives in the parameter's own range, not normalised to 0..1. The call runs on the
    // thread that made the change and takes no lock, so it must not overlap with the chain's
    // processing.
    chain.parameterChanged (parameterID.toStdString(), newValue);
}

namespace
{
    ::testing::AssertionResult sameRing (const std::array<std::atomic<float>, TavimoLimiterAudioProcessor::historySize>& production, const float* plain, const char* name)
    {
        // An array of atomics cannot be read as plain floats, hence the copy. Entries are compared
        // by slot, not by age, and plain must hold at least historySize values.
        std::vector<float> values;

        for (const auto& entry : production)
            values.push_back (entry.load());

        return sameBits (values.data(), plain, (int) values.size(), name);
    }

} // namespace

::testing::AssertionResult sameChainState (TavimoLimiterAudioProcessor& production, const reference::PlainChain& plain)
{
    // Loaded once, so that the flag and the seconds below belong to the same snapshot.
    const auto pending = production.pendingLatency.load();
    // Counters and flags are cast to float to share one table. That is exact up to 16777216; above
    // it, neighbours such as 16777216 and 16777217 would compare equal.
    const std::pair<const char*, std::pair<float, float>> values[] = {
        { "inputLufs", { production.inputLufs.load(), plain.inputLufs } },
        { "outputLufs", { production.outputLufs.load(), plain.outputLufs } },
        { "matchedLufs", { production.matchedLufs.load(), plain.matchedLufs } },
        { "matchGainDb", { production.matchGainDb.load(), plain.matchGainDb } },
        { "previousGain", { production.previousGain, plain.previousGain } },
        { "previousMatchGain", { production.previousMatchGain, plain.previousMatchGain } },
        { "gainDb", { production.gainDb.load(), plain.gainDb } },
        { "thresholdDb", { production.thresholdDb.load(), plain.thresholdDb } },
        { "gestureDeltaDb", { production.gestureDeltaDb.load(), plain.gestureDeltaDb } },
        { "inputPeak", { production.inputPeak.peakHoldDb.load(), plain.inputPeak.peakHoldDb } },
        { "outputPeak", { production.outputPeak.peakHoldDb.load(), plain.outputPeak.peakHoldDb } },
        { "historyIndex", { (float) production.historyIndex.load(), (float) plain.historyIndex } },
        { "historySampleCount", { (float) production.historySampleCount, (float) plain.historySampleCount } },
        { "historySamplesPerPoint", { (float) production.historySamplesPerPoint.load(), (float) plain.historySamplesPerPoint } },
        { "latencySamples", { (float) production.latencySamples.load(), (float) plain.latencySamples } },
        { "reported latency", { (float) production.getLatencySamples(), (float) plain.latencySamples } },
        { "latencyPending", { (float) pending.pending, (float) plain.latencyPending } },
        { "latencyPendingSeconds", { pending.seconds, plain.latencyPendingSeconds } },
        { "matchOn", { (float) production.matchOn.load(), (float) plain.matchOn } },
        { "bypassed", { (float) production.bypassed.load(), (float) plain.bypassed } },
    };

    for (const auto& [name, pair] : values)
        if (auto result = sameBits (pair.first, pair.second, name); ! result)
            return result;

    // Held by pointer because atomics cannot be copied.
    const std::pair<const std::array<std::atomic<float>, TavimoLimiterAudioProcessor::historySize>*, std::pair<const float*, const char*>> rings[] = {
        { &production.historyMaxL, { plain.historyMaxL, "historyMaxL" } },
        { &production.historyMinL, { plain.historyMinL, "historyMinL" } },
        { &production.historyMaxR, { plain.historyMaxR, "historyMaxR" } },
        { &production.historyMinR, { plain.historyMinR, "historyMinR" } },
    };

    for (const auto& [ring, other] : rings)
        if (auto result = sameRing (*ring, other.first, other.second); ! result)
            return result;

    // Settings come first, so a mismatch in the state is reported only once the settings agree.
    if (auto result = enginecomparison::sameSettings (production.limiter, plain.limiter); ! result)
        return result;

    return enginecomparison::sameState (production.limiter, plain.limiter, plain.numChannels);
}

} // namespace chaincomparison
