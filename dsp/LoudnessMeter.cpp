#include "LoudnessMeter.h"

#include "EnergyBins.h"

#include <algorithm>
#include <cmath>

void LoudnessMeter::prepare (int newNumChannels, double newSampleRate, int blockSize)
{
    // The filters run in place on each sample: no block-sized buffer to keep.
    juce::ignoreUnused (blockSize);

    numChannels = newNumChannels;
    sampleRate = newSampleRate;
    numBins = 600;
    // Rates below 200 Hz would give empty bins; a bin holds at least one sample.
    binLength = std::max (1, (int) sampleRate / 200);

    binEnergy.setSize (numChannels, numBins);
    binEnergy.clear();
    binSampleCount = 0;
    binIndex = 0;

    highPass = juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderHighPass (sampleRate, 60.0f);
    highShelf = juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (sampleRate, 1500.0f, 0.707f, 1.585f);
    jassert (highPass.getFilterOrder() == 1 && highShelf.getFilterOrder() == 2);

    highPassState.assign ((size_t) numChannels, {});
    highShelfState.assign ((size_t) numChannels, {});

    ready = 1;
}

template <size_t lanes>
void LoudnessMeter::processChannels (const juce::AudioBuffer<float>& buffer, int firstChannel, int numSamples, int& endIndex, int& endCount) noexcept
{
    // Per channel and sample these are the operations of JUCE's first- and second-order
    // IIR::Filter (transposed direct form II, the same products and sums in the same order),
    // then the square summed into the bin. Channels run side by side only so that their
    // recursions overlap in time; each keeps its own order. JUCE snaps the states to zero at
    // the end of each block, and so does this.
    const auto* hp = highPass.getRawCoefficients();  // b0, b1, a1
    const auto* hs = highShelf.getRawCoefficients(); // b0, b1, b2, a1, a2

    const float* samples[lanes];
    float* energy[lanes];
    FilterState high[lanes];
    FilterState shelf[lanes];
    float bin[lanes];
    auto index = binIndex;
    auto count = binSampleCount;

    for (size_t l = 0; l < lanes; ++l)
    {
        samples[l] = buffer.getReadPointer (firstChannel + (int) l);
        energy[l] = binEnergy.getWritePointer (firstChannel + (int) l);
        high[l] = highPassState[(size_t) firstChannel + l];
        shelf[l] = highShelfState[(size_t) firstChannel + l];
        bin[l] = energy[l][index];
    }

    for (int i = 0; i < numSamples; ++i)
    {
        for (size_t l = 0; l < lanes; ++l)
        {
            const auto input = samples[l][i];
            const auto highPassed = input * hp[0] + high[l].first;
            high[l].first = (input * hp[1]) - (highPassed * hp[2]);

            const auto weighted = (highPassed * hs[0]) + shelf[l].first;
            shelf[l].first = (highPassed * hs[1]) - (weighted * hs[3]) + shelf[l].second;
            shelf[l].second = (highPassed * hs[2]) - (weighted * hs[4]);

            bin[l] += weighted * weighted;
        }

        if (++count >= binLength)
        {
            for (size_t l = 0; l < lanes; ++l)
            {
                energy[l][index] = bin[l];
                bin[l] = 0.0f;
            }

            if (++index >= numBins)
                index = 0;

            count = 0;
        }
    }

    endIndex = index;
    endCount = count;

    for (size_t l = 0; l < lanes; ++l)
    {
        energy[l][index] = bin[l];
        juce::dsp::util::snapToZero (high[l].first);
        juce::dsp::util::snapToZero (shelf[l].first);
        juce::dsp::util::snapToZero (shelf[l].second);
        highPassState[(size_t) firstChannel + l] = high[l];
        highShelfState[(size_t) firstChannel + l] = shelf[l];
    }
}

void LoudnessMeter::process (const juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    if (ready == 0 || numSamples == 0)
        return;

    // Each group of channels starts where all stand and moves through the bins alike.
    auto endIndex = binIndex;
    auto endCount = binSampleCount;
    int channel = 0;

    for (; channel + 2 <= numChannels; channel += 2)
        processChannels<2> (buffer, channel, numSamples, endIndex, endCount);

    if (channel < numChannels)
        processChannels<1> (buffer, channel, numSamples, endIndex, endCount);

    binIndex = endIndex;
    binSampleCount = endCount;
}

float LoudnessMeter::getLoudness() const noexcept
{
    if (ready == 0)
        return -200.0f;

    const auto norm = 1.0f / (float) ((numBins - 1) * binLength);
    auto sum = 0.0f;

    // The bin sums of two channels at a time, each in its own order; the channels then join
    // the total one after another.
    energybins::forChannelPairs (numChannels, [&] (auto lanes, int first)
                                 {
                                     constexpr auto numLanes = decltype (lanes)::value;
                                     const float* energy[numLanes];
                                     float binSums[numLanes];

                                     for (size_t l = 0; l < numLanes; ++l)
                                         energy[l] = binEnergy.getReadPointer (first + (int) l);

                                     energybins::sumCompleteBins<numLanes> (energy, binIndex, numBins, binSums);

                                     for (size_t l = 0; l < numLanes; ++l)
                                     {
                                         auto meanSquare = binSums[l] * norm;

                                         if (! (meanSquare >= 1.0e-21f)) // also catches NaN
                                             meanSquare = 1.0e-21f;

                                         // The fifth and sixth channels (surrounds) count 1.4 times.
                                         const auto c = first + (int) l;
                                         const auto weight = (c == 4 || c == 5) ? 1.4f : 1.0f;
                                         sum += weight * meanSquare;
                                     } });

    auto result = 10.0f * std::log10 (sum) - 0.621f;

    if (! (result >= -200.0f))
        result = -200.0f;

    return result;
}
