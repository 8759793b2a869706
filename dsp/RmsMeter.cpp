#include "RmsMeter.h"

#include "EnergyBins.h"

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

        energybins::addSquares (samples, numSamples, energy, index, count, binLength, numBins);
    }
}

float RmsMeter::getLevel (int channel) const noexcept
{
    if (ready == 0)
        return -200.0f;

    const auto sum = energybins::sumCompleteBins (binEnergy.getReadPointer (channel), binIndex[(size_t) channel], numBins);
    auto mean = sum / (float) ((numBins - 1) * binLength);

    if (! (mean >= 1.0e-21f)) // also catches NaN
        mean = 1.0e-21f;

    auto level = 10.0f * std::log10 (mean);

    if (! (level >= -200.0f))
        level = -200.0f;

    return level;
}
