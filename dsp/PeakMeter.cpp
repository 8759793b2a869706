#include "PeakMeter.h"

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

void PeakMeter::process (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    const auto measured = numChannels < 2 ? 1 : 2;
    const float* channels[2] = { buffer.getReadPointer (0), measured > 1 ? buffer.getReadPointer (1) : nullptr };

    for (int i = 0; i < numSamples; ++i)
    {
        for (int c = 0; c < measured; ++c)
        {
            // A NaN sample counts as 1e-21, below every slot's starting value.
            const auto magnitude = std::abs (channels[c][i]);
            const auto level = 20.0f * std::log10 (magnitude > 1.0e-21f ? magnitude : 1.0e-21f);

            if (level > slotMaxDb[(size_t) c][(size_t) slotIndex])
                slotMaxDb[(size_t) c][(size_t) slotIndex] = level;
        }

        if (slotSampleCount++ > samplesPerSlot)
        {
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
}
