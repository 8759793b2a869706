/*
 * Builds simple signals as new buffers, and lets a stretch of an existing buffer be passed on as a
 * buffer of its own. The first three functions write every sample, so they need no clear
 * beforehand.
 */
#include "TestSignals.h"

#include <cmath>

namespace testsignals
{
// The phase is worked out in double from the sample index, so no rounding error builds up over a
// long signal.
juce::AudioBuffer<float> sine (int numChannels, int numSamples, double sampleRate, double frequency, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

    return buffer;
}

juce::AudioBuffer<float> constant (int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);

    return buffer;
}

juce::AudioBuffer<float> noise (int numChannels, int numSamples, juce::int64 seed, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (seed);

    // Channels are filled one after the other from one generator, so changing numSamples also
    // changes what channel 1 holds.
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

// Writes through the view change the source, and the source must outlive it and keep its storage.
// The range is checked in debug builds only.
juce::AudioBuffer<float> view (juce::AudioBuffer<float>& source, int start, int numSamples)
{
    jassert (start >= 0 && start + numSamples <= source.getNumSamples());
    return juce::AudioBuffer<float> (source.getArrayOfWritePointers(), source.getNumChannels(), start, numSamples);
}
} // namespace testsignals
