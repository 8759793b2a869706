#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace testsignals
{
/** A buffer of numChannels x numSamples holding a sine of the given amplitude and frequency on every channel. */
juce::AudioBuffer<float> sine (int numChannels, int numSamples, double sampleRate, double frequency, float amplitude);

/** A buffer of numChannels x numSamples holding the value on every sample. */
juce::AudioBuffer<float> constant (int numChannels, int numSamples, float value);
} // namespace testsignals
