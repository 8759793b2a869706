/*
 * Keeps the highest sample level of each slot in a ring of 30 and derives a held peak from the 29
 * closed slots. The hold is recomputed only when a slot closes, so a new peak shows up with a
 * delay of up to one slot.
 */
#include "PlainPeakMeter.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace reference
{
PlainPeakMeter::PlainPeakMeter()
{
    for (auto& channel : slotMaxDb)
        for (auto& slot : channel)
            slot = -200.0f;
}

void PlainPeakMeter::prepare (double sampleRate, int newNumChannels)
{
    numChannels = newNumChannels;

    const std::uint32_t bits = 0x3DCCCCCEu;
    float justAboveOneTenth;
    std::memcpy (&justAboveOneTenth, &bits, sizeof (float));

    // At 48 kHz the product lies just above 4800 and rounds up to 4801.
    samplesPerSlot = (int) std::ceil ((float) sampleRate * justAboveOneTenth);
}

void PlainPeakMeter::process (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (numSamples < 1)
        return;

    const auto measured = numChannels < 2 ? 1 : 2;

    for (int i = 0; i < numSamples; ++i)
    {
        for (int c = 0; c < measured; ++c)
        {
            auto magnitude = std::abs (buffer.getSample (c, i));

            // A NaN becomes -420 dB, which can't exceed the -200 a slot starts with.
            if (std::isnan (magnitude) || magnitude < 1.0e-21f)
                magnitude = 1.0e-21f;

            const auto level = 20.0f * std::log10 (magnitude);

            if (level > slotMaxDb[c][slotIndex])
                slotMaxDb[c][slotIndex] = level;
        }

        const auto countBefore = slotSampleCount;
        slotSampleCount = slotSampleCount + 1;

        // Tests the count before this sample, so a slot closes on sample samplesPerSlot + 2: the
        // 4803rd at 48 kHz.
        if (countBefore > samplesPerSlot)
        {
            slotIndex = (slotIndex + 1) % 30;

            for (int c = 0; c < measured; ++c)
                slotMaxDb[c][slotIndex] = -200.0f;

            peakHoldDb = -200.0f;

            for (int j = 0; j < 30; ++j)
                for (int c = 0; c < measured; ++c)
                    if (j != slotIndex && slotMaxDb[c][j] > peakHoldDb)
                        peakHoldDb = slotMaxDb[c][j];

            slotSampleCount = 0;
        }
    }
}
} // namespace reference
