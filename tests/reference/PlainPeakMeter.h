#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace reference
{
/** The sample-peak meter with its ring of 30 slots per channel, written out plainly. */
class PlainPeakMeter final
{
public:
    PlainPeakMeter();

    void prepare (double sampleRate, int numChannels);
    void process (const juce::AudioBuffer<float>& buffer, int numSamples);

    int samplesPerSlot = 1;
    int numChannels = 2;
    float slotMaxDb[2][30];
    int slotIndex = 0;
    int slotSampleCount = 0;
    float peakHoldDb = -200.0f;
};
} // namespace reference
