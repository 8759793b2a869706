#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace testsignals
{
/** A buffer of numChannels x numSamples holding a sine of the given amplitude and frequency on every channel. */
juce::AudioBuffer<float> sine (int numChannels, int numSamples, double sampleRate, double frequency, float amplitude);

/** A buffer of numChannels x numSamples holding the value on every sample. */
juce::AudioBuffer<float> constant (int numChannels, int numSamples, float value);

/** A buffer of numChannels x numSamples of uniform noise in [-amplitude, amplitude] from juce::Random (seed);
    every channel gets its own stretch of the sequence. */
juce::AudioBuffer<float> noise (int numChannels, int numSamples, juce::int64 seed, float amplitude);

/** A buffer that refers to samples [start, start + numSamples) of every channel of source, without copying. */
juce::AudioBuffer<float> view (juce::AudioBuffer<float>& source, int start, int numSamples);

/** Calls process (start, length) over [0, numSamples) in consecutive pieces of blockSize samples (the last may be shorter). */
template <typename Process>
void forEachBlock (int numSamples, int blockSize, Process&& process)
{
    for (int start = 0; start < numSamples; start += blockSize)
        process (start, juce::jmin (blockSize, numSamples - start));
}
} // namespace testsignals
