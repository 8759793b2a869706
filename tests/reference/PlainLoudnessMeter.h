#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace reference
{
/**
    The K-weighted loudness meter written out plainly: one pair of JUCE IIR filters per
    channel (the same filter design and code as production), then 600 bins of squared
    weighted samples per channel.
*/
class PlainLoudnessMeter final
{
public:
    void prepare (int numChannels, double sampleRate, int blockSize);
    void process (const juce::AudioBuffer<float>& buffer);
    float getLoudness() const;

    int numChannels = 0;
    double sampleRate = 0.0;
    int ready = 0;
    std::vector<juce::dsp::IIR::Filter<float>> highPass;
    std::vector<juce::dsp::IIR::Filter<float>> highShelf;
    juce::AudioBuffer<float> weighted;
    int binLength = 0;
    int numBins = 0;
    std::vector<int> binSampleCount;
    std::vector<int> binIndex;
    std::vector<std::vector<float>> binEnergy;
};
} // namespace reference
