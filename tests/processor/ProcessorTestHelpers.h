#pragma once

#include "TavimoLimiterAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <vector>

namespace processortest
{
/** Every parameter ID, in the order the layout declares them. */
const std::vector<juce::String>& parameterIds();

/** Sets a parameter to a value in its own range, through the host-facing road. */
void setParameter (TavimoLimiterAudioProcessor& processor, const juce::String& id, float value);

/** A parameter's current value in its own range. */
float getParameter (TavimoLimiterAudioProcessor& processor, const juce::String& id);

/** A processor switched to mono when channels is 1, then prepared. */
std::unique_ptr<TavimoLimiterAudioProcessor> makePrepared (double sampleRate, int blockSize, int channels = 2);

/** Uniform noise in [-amplitude, amplitude], seeded. */
juce::AudioBuffer<float> noise (int numChannels, int numSamples, float amplitude, juce::int64 seed);

/** Runs the signal through the processor in blocks of the given size (the last may be shorter),
    through processBlockBypassed, the host's bypass, when hostBypass is set. */
juce::AudioBuffer<float> processInBlocks (TavimoLimiterAudioProcessor& processor, const juce::AudioBuffer<float>& input, int blockSize, bool hostBypass = false);

/** The saved state block. */
juce::MemoryBlock saveState (TavimoLimiterAudioProcessor& processor);

/** The oversampler's latency in samples, from an oversampler built independently with the plug-in's design. */
float referenceOversamplingLatency (int numChannels, int blockSize);

/** The latency a host should see: rounded oversampler latency plus the look-ahead in whole samples. */
int referenceLatency (double sampleRate, float lookaheadMs, bool oversampling, bool compressor, int numChannels, int blockSize);

/** JUCE's rational tanh approximation, written out from its formula. */
double rationalTanh (double y);

/** True when every sample of every channel is finite. */
bool allFinite (const juce::AudioBuffer<float>& buffer);
} // namespace processortest
