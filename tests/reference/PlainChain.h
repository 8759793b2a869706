#pragma once

#include "PlainEngine.h"
#include "PlainLoudnessMeter.h"
#include "PlainPeakMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <string>
#include <vector>

namespace reference
{
/**
    The processor's preparation, parameter handling and block chain written out plainly, on
    the plain engine and meters: input loudness, input gain ramp, input peak, engine, final
    clip, output peak, history, output loudness, the matched signal and its loudness, the
    loudness-match update, the dry-path delay and the output choice. No host, no parameter
    tree: the parameter values are handed in as the processor's listener receives them.
    The CPU-load figure is left out (it measures time, not sound).
*/
class PlainChain final
{
public:
    static constexpr int historySize = 1000;
    static constexpr int maxDryDelaySamples = 4096;

    PlainChain();

    /** The parameter's new value in its own range, as the processor's listener receives it. */
    void parameterChanged (const std::string& id, float value);

    /** Reads every stored parameter value into the chain's and the engine's fields. */
    void updateParameters();

    /** numChannels is the main output bus's channel count. */
    void prepareToPlay (double sampleRate, int samplesPerBlock, int numChannels);

    /** hostBypass: the block comes while the host's bypass is engaged, which acts as "bypass". */
    void processBlock (juce::AudioBuffer<float>& buffer, bool hostBypass = false);

    /** The parameters' current values, by ID; they start at their nominal defaults. A parameter
        tree stores its values normalised, so its values can differ from these in the last bits:
        copy them in from the tree to follow it exactly. */
    std::map<std::string, float> parameters;

    double sampleRate = 44100.0;
    int numChannels = 2;
    int bypassed = 0;
    float historyMaxL[historySize] = {};
    float historyMaxR[historySize] = {};
    float historyMinL[historySize] = {};
    float historyMinR[historySize] = {};
    int displayRate = 60;
    int historyIndex = 0;
    int historySampleCount = 0;
    int historySamplesPerPoint = 1;
    int matchOn = 0;
    int latencySamples = 0;
    int latencyPending = 0;
    float latencyPendingSeconds = 0.0f;
    PlainLoudnessMeter inputLoudness;
    PlainLoudnessMeter matchedLoudness;
    PlainLoudnessMeter outputLoudness;
    PlainEngine limiter;
    PlainPeakMeter inputPeak;
    PlainPeakMeter outputPeak;
    float gainDb = 0.0f;
    float previousGain = 1.0f;
    float matchGainDb = 0.0f;
    float previousMatchGain = 1.0f;
    float inputLufs = -20.0f;
    float outputLufs = -20.0f;
    float matchedLufs = -20.0f;
    float thresholdDb = 0.0f;
    float gestureDeltaDb = 0.0f;
    double gestureStartMs = 0.0;
    double lastChangeMs = 0.0;
    int prepared = 0;
    int firstBlockDone = 0;
    int blockSize = 4096;
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> matchBuffer;

    /** The dry-path delay: per channel, every pushed sample in a ring. */
    std::vector<std::vector<float>> dryLine;
    std::vector<int> dryWrite;
    /** The longest dry-path delay the line holds, set by each preparation. */
    int dryDelayLimit = maxDryDelaySamples;

private:
    int latencyFormula() const;
    void reportLatency();
    void markLatencyChange();
    void writeHistory (const juce::AudioBuffer<float>& source);
    void delayDryPath (int delay);
};
} // namespace reference
