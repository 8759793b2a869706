#include "DelayRing.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

void DelayRing::prepare (int numChannels, int maximumDelaySamples)
{
    // The longest delay as JUCE's DelayLine allows it for this maximum (its own rounding up of
    // short maxima differs between JUCE versions).
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> line;
    line.setMaximumDelayInSamples (maximumDelaySamples);
    maximumDelay = line.getMaximumDelayInSamples();

    // Room for the longest delay behind a whole piece of samples written in one go.
    int size = 1;

    while (size < 2 * (maximumDelay + 1))
        size *= 2;

    ringMask = size - 1;
    rings.assign ((size_t) numChannels, std::vector<float> ((size_t) size));
    reset();
}

void DelayRing::reset() noexcept
{
    for (auto& ring : rings)
        std::fill (ring.begin(), ring.end(), 0.0f);

    writeIndex = 0;
}

void DelayRing::process (juce::AudioBuffer<float>& buffer, int numSamples, float delaySamples) noexcept
{
    if (rings.empty()) // not prepared: no history to read from
        return;

    const auto delay = (int) std::floor (juce::jlimit (0.0f, (float) maximumDelay, delaySamples));
    const auto size = ringMask + 1;

    // A piece at most as long as the ring's room in front of the longest delay: writing it
    // first never overwrites a sample that the piece still reads.
    const auto pieceLength = size - (maximumDelay + 1);
    const auto channels = std::min (buffer.getNumChannels(), (int) rings.size());

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const auto length = std::min (pieceLength, numSamples - start);

        for (int c = 0; c < channels; ++c)
        {
            auto* samples = buffer.getWritePointer (c) + start;
            auto* ring = rings[(size_t) c].data();

            for (int i = 0; i < length; ++i)
                ring[(writeIndex + i) & ringMask] = samples[i];

            const auto readIndex = writeIndex + size - delay;

            for (int i = 0; i < length; ++i)
                samples[i] = ring[(readIndex + i) & ringMask];
        }

        writeIndex = (writeIndex + length) & ringMask;
    }
}
