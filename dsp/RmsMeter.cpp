#include "RmsMeter.h"

#include <algorithm>
#include <cmath>

void RmsMeter::prepare (int newNumChannels, double newSampleRate)
{
    numChannels = newNumChannels;
    sampleRate = newSampleRate;
    numBins = 200;
    // Rates below 200 Hz would give empty bins; a bin holds at least one sample.
    binLength = std::max (1, (int) sampleRate / 200);

    binEnergy.setSize (numChannels, numBins);
    binEnergy.clear();

    binSampleCount.assign ((size_t) numChannels, 0);
    binIndex.assign ((size_t) numChannels, 0);

    ready = 1;
}

void RmsMeter::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numSamples = (int) block.getNumSamples();

    // An empty block adds nothing, and JUCE's channel pointers are not meant for one.
    if (ready == 0 || numSamples == 0)
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* samples = block.getChannelPointer ((size_t) c);
        auto* energy = binEnergy.getWritePointer (c);
        auto& index = binIndex[(size_t) c];
        auto& count = binSampleCount[(size_t) c];

        // The bin being filled is summed in a register; the additions and their order are
        // those of summing into the bin itself.
        auto bin = energy[index];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];
            bin += x * x;

            if (++count >= binLength)
            {
                energy[index] = bin;

                if (++index >= numBins)
                    index = 0;

                bin = 0.0f;
                count = 0;
            }
        }

        energy[index] = bin;
    }
}

float RmsMeter::getLevel (int channel) const noexcept
{
    if (ready == 0)
        return -200.0f;

    const auto* energy = binEnergy.getReadPointer (channel);
    const auto filling = binIndex[(size_t) channel];

    auto sum = 0.0f;

    for (int b = 0; b < numBins; ++b)
        if (b != filling)
            sum += energy[b];

    auto mean = sum / (float) ((numBins - 1) * binLength);

    if (! (mean >= 1.0e-21f)) // also catches NaN
        mean = 1.0e-21f;

    auto level = 10.0f * std::log10 (mean);

    if (! (level >= -200.0f))
        level = -200.0f;

    return level;
}
