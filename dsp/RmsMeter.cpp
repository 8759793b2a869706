/*
 * Sums squared samples into a ring of short bins per channel and turns the complete bins into a dB
 * level on request. One write position, binIndex with binSampleCount, serves all channels, so it
 * may move only after every channel has taken the block. process and processTogether advance it,
 * while getLevel and getLevels only read. prepare must come first and discards whatever was
 * measured.
 */
#include "RmsMeter.h"

#include "EnergyBins.h"

#include <algorithm>
#include <cmath>

void RmsMeter::prepare (int newNumChannels, double newSampleRate)
{
    numChannels = newNumChannels;
    sampleRate = newSampleRate;
    // At 48000 Hz a bin holds 240 samples; at 44100 Hz the division drops the fraction, giving 220
    // and a ring of 44000 samples.
    numBins = 200;
    // Rates below 200 Hz would give empty bins; a bin holds at least one sample.
    binLength = std::max (1, (int) sampleRate / 200);

    binEnergy.setSize (numChannels, numBins);
    // setSize does not promise zeroed memory, and the read-out also sums bins not yet reached.
    // These count as silence, so a steady tone reads about 3 dB low when half the ring is filled.
    binEnergy.clear();
    binSampleCount = 0;
    binIndex = 0;

    ready = 1;
}

void RmsMeter::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numSamples = (int) block.getNumSamples();

    // An empty block adds nothing, and JUCE's channel pointers are not meant for one.
    if (ready == 0 || numSamples == 0)
        return;

    // Each group of channels starts where all stand and moves through the bins alike.
    auto endIndex = binIndex;
    auto endCount = binSampleCount;

    energybins::forChannelPairs (numChannels, [&] (auto lanes, int first)
                                 {
                                     // The group size arrives as a type, so it can size the arrays
                                     // and select the template at compile time.
                                     constexpr auto numLanes = decltype (lanes)::value;
                                     const float* samples[numLanes];
                                     float* energy[numLanes];

                                     for (size_t l = 0; l < numLanes; ++l)
                                     {
                                         samples[l] = block.getChannelPointer ((size_t) first + l);
                                         energy[l] = binEnergy.getWritePointer (first + (int) l);
                                     }

                                     // Each group restarts from the members, which stay untouched
                                     // until all groups are done; otherwise a later group would
                                     // write its samples into the wrong bins.
                                     endIndex = binIndex;
                                     endCount = binSampleCount;
                                     energybins::addSquares<numLanes> (samples, numSamples, energy, endIndex, endCount, binLength, numBins); });

    binIndex = endIndex;
    binSampleCount = endCount;
}

void RmsMeter::processTogether (RmsMeter& first, RmsMeter& second, const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numSamples = (int) block.getNumSamples();

    // Two stereo meters standing at the same place in equal rings: their four bins fill side
    // by side, each in its own order. Anything else runs meter by meter, with the same bits.
    const auto alike = first.ready != 0 && second.ready != 0 && first.numChannels == 2 && second.numChannels == 2 && first.binLength == second.binLength && first.numBins == second.numBins && first.binIndex == second.binIndex && first.binSampleCount == second.binSampleCount;

    if (! alike || numSamples == 0)
    {
        first.process (block);
        second.process (block);
        return;
    }

    // Both meters measure the same two channels, so each pointer appears twice: lanes 0 and 1 fill
    // the first meter, lanes 2 and 3 the second.
    const float* samples[4] = { block.getChannelPointer (0), block.getChannelPointer (1), block.getChannelPointer (0), block.getChannelPointer (1) };
    float* energy[4] = { first.binEnergy.getWritePointer (0), first.binEnergy.getWritePointer (1), second.binEnergy.getWritePointer (0), second.binEnergy.getWritePointer (1) };
    auto index = first.binIndex;
    auto count = first.binSampleCount;
    energybins::addSquares<4> (samples, numSamples, energy, index, count, first.binLength, first.numBins);

    // Storing the same end position in both keeps them in step, so the next call can take the
    // single pass again.
    for (auto* meter : { &first, &second })
    {
        meter->binIndex = index;
        meter->binSampleCount = count;
    }
}

float RmsMeter::levelOf (float binSum) const noexcept
{
    // The bin being filled is left out of the divisor as well: 199 * 240 = 47760 samples at 48000
    // Hz, so a sum of 477.6 gives a mean of 0.01 and a level of -20 dB.
    auto mean = binSum / (float) ((numBins - 1) * binLength);

    if (! (mean >= 1.0e-21f)) // also catches NaN
        mean = 1.0e-21f;

    auto level = 10.0f * std::log10 (mean);

    // The smallest mean, 1e-21, comes out near -210 dB, so this second bound is what makes silence
    // read exactly -200.
    if (! (level >= -200.0f))
        level = -200.0f;

    return level;
}

float RmsMeter::getLevel (int channel) const noexcept
{
    if (ready == 0)
        return -200.0f;

    // Uses the same summing routine as getLevels with a single lane; channel must lie in [0,
    // numChannels).
    const float* energy[1] = { binEnergy.getReadPointer (channel) };
    float sum[1];
    energybins::sumCompleteBins<1> (energy, binIndex, numBins, sum);
    return levelOf (sum[0]);
}

void RmsMeter::getLevels (float* levels) const noexcept
{
    if (ready == 0)
    {
        // Before prepare numChannels is still 0, so this writes nothing and the caller's values
        // stay as they were.
        std::fill (levels, levels + numChannels, -200.0f);
        return;
    }

    energybins::forChannelPairs (numChannels, [&] (auto lanes, int first)
                                 {
                                     constexpr auto numLanes = decltype (lanes)::value;
                                     const float* energy[numLanes];
                                     float sums[numLanes];

                                     for (size_t l = 0; l < numLanes; ++l)
                                         energy[l] = binEnergy.getReadPointer (first + (int) l);

                                     energybins::sumCompleteBins<numLanes> (energy, binIndex, numBins, sums);

                                     for (size_t l = 0; l < numLanes; ++l)
                                         levels[(size_t) first + l] = levelOf (sums[l]); });
}
