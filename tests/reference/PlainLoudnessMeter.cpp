/*
 * Filters a copy of the input per channel with a high-pass and a high shelf, then sums the squared
 * results into a ring of short bins. getLoudness averages the complete bins, weights and adds the
 * channels and converts to dB. The bin being filled is left out of the average, so the reading
 * moves in steps of one bin. Before prepare, process does nothing and the reading is -200.
 */
#include "PlainLoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace reference
{
void PlainLoudnessMeter::prepare (int newNumChannels, double newSampleRate, int blockSize)
{
    numChannels = newNumChannels;
    sampleRate = newSampleRate;
    numBins = 600;
    // Production keeps at least one sample per bin for rates below 200 Hz.
    binLength = std::max (1, (int) sampleRate / 200);

    // Preparing again drops the whole history. At 48 kHz a bin is 240 samples, or 5 ms, so 600
    // bins span 3 seconds.
    binEnergy.assign ((size_t) numChannels, std::vector<float> ((size_t) numBins, 0.0f));
    binSampleCount.assign ((size_t) numChannels, 0);
    binIndex.assign ((size_t) numChannels, 0);

    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    const Coefficients::Ptr highPassCoefficients = new Coefficients (Design::makeFirstOrderHighPass (sampleRate, 60.0f));
    const Coefficients::Ptr highShelfCoefficients = new Coefficients (Design::makeHighShelf (sampleRate, 1500.0f, 0.707f, 1.585f));

    highPass.clear();
    highShelf.clear();

    for (int c = 0; c < numChannels; ++c)
    {
        // The channels share one set of coefficients, but each filter keeps its own state.
        highPass.emplace_back (highPassCoefficients);
        highShelf.emplace_back (highShelfCoefficients);
        highPass.back().reset();
        highShelf.back().reset();
    }

    weighted.setSize (numChannels, blockSize);
    ready = 1;
}

void PlainLoudnessMeter::process (const juce::AudioBuffer<float>& buffer)
{
    // Production skips an empty block: JUCE's filters would otherwise snap their state to zero.
    if (ready == 0 || buffer.getNumSamples() == 0)
        return;

    // The copy takes the input's shape, so the input needs at least numChannels channels.
    weighted.makeCopyOf (buffer);
    const auto numSamples = weighted.getNumSamples();

    for (int c = 0; c < numChannels; ++c)
    {
        juce::dsp::AudioBlock<float> channel (weighted.getArrayOfWritePointers() + c, 1, (size_t) numSamples);
        highPass[(size_t) c].process (juce::dsp::ProcessContextReplacing<float> (channel));
        highShelf[(size_t) c].process (juce::dsp::ProcessContextReplacing<float> (channel));

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = weighted.getSample (c, i);
            binEnergy[(size_t) c][(size_t) binIndex[(size_t) c]] += x * x;
            binSampleCount[(size_t) c] += 1;

            if (binSampleCount[(size_t) c] == binLength)
            {
                binIndex[(size_t) c] += 1;

                if (binIndex[(size_t) c] == numBins)
                    binIndex[(size_t) c] = 0;

                // The bin just entered holds the oldest energy and is emptied before new samples
                // are added.
                binEnergy[(size_t) c][(size_t) binIndex[(size_t) c]] = 0.0f;
                binSampleCount[(size_t) c] = 0;
            }
        }
    }
}

float PlainLoudnessMeter::getLoudness() const
{
    if (ready == 0)
        return -200.0f;

    // At 48 kHz the divisor is 599 * 240 = 143760 samples. Bins not yet filled count as silence.
    const auto norm = 1.0f / (float) ((numBins - 1) * binLength);
    auto sum = 0.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        auto channelSum = 0.0f;

        for (int b = 0; b < numBins; ++b)
            if (b != binIndex[(size_t) c])
                channelSum += binEnergy[(size_t) c][(size_t) b];

        auto meanSquare = channelSum * norm;

        // The floor also catches NaN, so one bad channel does not spoil the sum of the others.
        if (std::isnan (meanSquare) || meanSquare < 1.0e-21f)
            meanSquare = 1.0e-21f;

        const auto weight = (c == 4 || c == 5) ? 1.4f : 1.0f;
        sum += weight * meanSquare;
    }

    auto result = 10.0f * std::log10 (sum) - 0.621f;

    // Also catches the minus infinity that an empty sum gives with zero channels.
    if (std::isnan (result) || result < -200.0f)
        result = -200.0f;

    return result;
}
} // namespace reference
