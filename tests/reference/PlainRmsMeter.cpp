/*
 * Sums squared samples per channel into a ring of 200 bins and reads the level from the 199 that
 * are complete. process may be given blocks of any length, since bin position and count carry
 * over; prepare clears them.
 */
#include "PlainRmsMeter.h"

#include <algorithm>
#include <cmath>

namespace reference
{
void PlainRmsMeter::prepare (int newNumChannels, double newSampleRate)
{
    numChannels = newNumChannels;
    sampleRate = newSampleRate;
    numBins = 200;
    // Production keeps at least one sample per bin for rates below 200 Hz.
    binLength = std::max (1, (int) sampleRate / 200);

    binEnergy.assign ((size_t) numChannels, std::vector<float> ((size_t) numBins, 0.0f));
    binSampleCount.assign ((size_t) numChannels, 0);
    binIndex.assign ((size_t) numChannels, 0);
    ready = 1;
}

void PlainRmsMeter::process (const juce::dsp::AudioBlock<float>& block)
{
    if (ready == 0)
        return;

    const auto numSamples = (int) block.getNumSamples();

    for (int c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = block.getSample (c, i);
            binEnergy[(size_t) c][(size_t) binIndex[(size_t) c]] += x * x;
            binSampleCount[(size_t) c] += 1;

            if (binSampleCount[(size_t) c] == binLength)
            {
                // Moving on empties the oldest bin, which makes the window slide by 5 ms.
                binIndex[(size_t) c] += 1;

                if (binIndex[(size_t) c] == numBins)
                    binIndex[(size_t) c] = 0;

                binEnergy[(size_t) c][(size_t) binIndex[(size_t) c]] = 0.0f;
                binSampleCount[(size_t) c] = 0;
            }
        }
    }
}

float PlainRmsMeter::getLevel (int channel) const
{
    if (ready == 0)
        return -200.0f;

    auto sum = 0.0f;

    for (int b = 0; b < numBins; ++b)
        if (b != binIndex[(size_t) channel])
            sum += binEnergy[(size_t) channel][(size_t) b];

    // Bins not yet filled count as silence: full scale for 100 bins reads 100 / 199, about -3 dB.
    auto mean = sum / (float) ((numBins - 1) * binLength);

    // A NaN sample makes the level read -200 once its bin is complete, until that bin is emptied
    // for reuse.
    if (std::isnan (mean) || mean < 1.0e-21f)
        mean = 1.0e-21f;

    auto level = 10.0f * std::log10 (mean);

    if (std::isnan (level) || level < -200.0f)
        level = -200.0f;

    return level;
}
} // namespace reference
