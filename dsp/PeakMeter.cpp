#include "PeakMeter.h"

#include "Levels.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

void PeakMeter::prepare (double sampleRate, int newNumChannels) noexcept
{
    numChannels = newNumChannels;

    // The float just above 0.1: it makes the slot one sample longer than sampleRate / 10
    // at the usual rates (4411 at 44100 Hz).
    constexpr std::uint32_t justAboveOneTenthBits = 0x3DCCCCCEu;
    float justAboveOneTenth;
    std::memcpy (&justAboveOneTenth, &justAboveOneTenthBits, sizeof (float));

    samplesPerSlot = (int) std::ceil ((float) sampleRate * justAboveOneTenth);
}

float PeakMeter::largestMagnitude (const float* samples, int numSamples) noexcept
{
    // A NaN sample counts as 1e-21, below every slot's starting value. The largest of the
    // clamped magnitudes does not depend on the order they are compared in.
    constexpr auto floor = 1.0e-21f;
    auto largest = floor;
    int i = 0;

#if JUCE_USE_SIMD && JUCE_INTEL
    const auto signBit = _mm_set1_ps (-0.0f);
    const auto floors = _mm_set1_ps (floor);
    auto largest4 = floors;

    for (; i + 4 <= numSamples; i += 4)
    {
        const auto magnitude = _mm_andnot_ps (signBit, _mm_loadu_ps (samples + i));
        const auto aboveFloor = _mm_cmpgt_ps (magnitude, floors);
        const auto clamped = _mm_or_ps (_mm_and_ps (aboveFloor, magnitude), _mm_andnot_ps (aboveFloor, floors));
        largest4 = _mm_max_ps (largest4, clamped);
    }

    float lanes[4];
    _mm_storeu_ps (lanes, largest4);

    for (const auto lane : lanes)
        largest = lane > largest ? lane : largest;
#endif

    for (; i < numSamples; ++i)
    {
        const auto magnitude = std::abs (samples[i]);
        const auto clamped = magnitude > floor ? magnitude : floor;
        largest = clamped > largest ? clamped : largest;
    }

    return largest;
}

void PeakMeter::process (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    const auto measured = numChannels < 2 ? 1 : 2;
    const float* channels[2] = { buffer.getReadPointer (0), measured > 1 ? buffer.getReadPointer (1) : nullptr };

    // Per sample, a slot keeps the highest 20 log10 of the clamped magnitudes. The level is
    // monotone in the magnitude up to monotoneLimit, so over a stretch of one slot the highest
    // level is the level of the largest magnitude: one log10 per stretch and channel rather
    // than per sample. Above the limit each sample is taken on its own.
    for (int start = 0; start < numSamples;)
    {
        // The slot closes after the sample that finds the count above samplesPerSlot.
        const auto untilClose = std::max (1, samplesPerSlot + 2 - slotSampleCount);
        const auto length = std::min (untilClose, numSamples - start);

        for (int c = 0; c < measured; ++c)
        {
            auto& slotMax = slotMaxDb[(size_t) c][(size_t) slotIndex];
            const auto* samples = channels[c] + start;
            const auto largest = largestMagnitude (samples, length);

            if (largest <= levels::monotoneLimit)
            {
                const auto level = levels::ofMagnitude (largest);

                if (level > slotMax)
                    slotMax = level;
            }
            else
            {
                for (int i = 0; i < length; ++i)
                {
                    const auto magnitude = std::abs (samples[i]);
                    const auto level = levels::ofMagnitude (magnitude > 1.0e-21f ? magnitude : 1.0e-21f);

                    if (level > slotMax)
                        slotMax = level;
                }
            }
        }

        start += length;

        if (length < untilClose)
        {
            slotSampleCount += length;
            break;
        }

        slotIndex = (slotIndex + 1) % 30;

        for (int c = 0; c < measured; ++c)
            slotMaxDb[(size_t) c][(size_t) slotIndex] = -200.0f;

        auto hold = -200.0f;

        for (int j = 0; j < 30; ++j)
            if (j != slotIndex)
                for (int c = 0; c < measured; ++c)
                    if (slotMaxDb[(size_t) c][(size_t) j] > hold)
                        hold = slotMaxDb[(size_t) c][(size_t) j];

        peakHoldDb.store (hold, std::memory_order_relaxed);
        slotSampleCount = 0;
    }
}
