#include "LoudnessMeter.h"

#include "EnergyBins.h"

#include <algorithm>
#include <cmath>

void LoudnessMeter::prepare (int newNumChannels, double newSampleRate, int blockSize)
{
    numChannels = newNumChannels;
    sampleRate = newSampleRate;
    numBins = 600;
    // Rates below 200 Hz would give empty bins; a bin holds at least one sample.
    binLength = std::max (1, (int) sampleRate / 200);

    binEnergy.setSize (numChannels, numBins);
    binEnergy.clear();

    binSampleCount.assign ((size_t) numChannels, 0);
    binIndex.assign ((size_t) numChannels, 0);

    weightedBuffer.setSize (numChannels, blockSize);

    *highPass.state = juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderHighPass (sampleRate, 60.0f);
    *highShelf.state = juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (sampleRate, 1500.0f, 0.707f, 1.585f);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, (juce::uint32) numChannels };
    highPass.prepare (spec);
    highShelf.prepare (spec);

    ready = 1;
}

void LoudnessMeter::process (const juce::AudioBuffer<float>& buffer)
{
    // An empty block adds nothing, and JUCE's filters are not meant to run on one.
    if (ready == 0 || buffer.getNumSamples() == 0)
        return;

    // Copy assignment reallocates only when the block's shape differs from the last one.
    weightedBuffer = buffer;

    juce::dsp::AudioBlock<float> block (weightedBuffer);
    highPass.process (juce::dsp::ProcessContextReplacing<float> (block));
    highShelf.process (juce::dsp::ProcessContextReplacing<float> (block));

    const auto numSamples = weightedBuffer.getNumSamples();

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* samples = weightedBuffer.getReadPointer (c);
        auto* energy = binEnergy.getWritePointer (c);
        auto& index = binIndex[(size_t) c];
        auto& count = binSampleCount[(size_t) c];

        energybins::addSquares (samples, numSamples, energy, index, count, binLength, numBins);
    }
}

float LoudnessMeter::getLoudness() const noexcept
{
    if (ready == 0)
        return -200.0f;

    const auto norm = 1.0f / (float) ((numBins - 1) * binLength);
    auto sum = 0.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        auto meanSquare = energybins::sumCompleteBins (binEnergy.getReadPointer (c), binIndex[(size_t) c], numBins) * norm;

        if (! (meanSquare >= 1.0e-21f)) // also catches NaN
            meanSquare = 1.0e-21f;

        // The fifth and sixth channels (surrounds) count 1.4 times.
        const auto weight = (c == 4 || c == 5) ? 1.4f : 1.0f;
        sum += weight * meanSquare;
    }

    auto result = 10.0f * std::log10 (sum) - 0.621f;

    if (! (result >= -200.0f))
        result = -200.0f;

    return result;
}
