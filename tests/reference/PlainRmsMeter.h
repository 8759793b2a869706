#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace reference
{
/**
    The one-second RMS meter written out sample by sample: 200 bins of squared samples per
    channel, the read-out over every complete bin. Kept plain on purpose: it is the oracle
    that the production meter is compared with, bit for bit.
*/
class PlainRmsMeter final
{
public:
    void prepare (int numChannels, double sampleRate);
    void process (const juce::dsp::AudioBlock<float>& block);
    float getLevel (int channel) const;

    int numChannels = 0;
    double sampleRate = 0.0;
    int ready = 0;
    int binLength = 0;
    int numBins = 0;
    std::vector<int> binSampleCount;
    std::vector<int> binIndex;
    std::vector<std::vector<float>> binEnergy;
};
} // namespace reference
