#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/**
    Sample peak in dBFS, held for about three seconds.

    Time is cut into slots of about 100 ms; a ring keeps each channel's highest level of
    the last 30 slots, and each time a slot closes the held value becomes the highest of
    all other slots. prepare and process are called by the owner, never at the same time;
    peakHoldDb may be read from any thread.
*/
class PeakMeter final
{
public:
    /** Sets the slot length for this rate and the channel count; the ring and the held value run on. */
    void prepare (double sampleRate, int numChannels) noexcept;

    /** Measures the first numSamples samples of channel 0, and of channel 1 when numChannels >= 2. Audio thread. */
    void process (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    static constexpr std::array<float, 30> silentSlots() noexcept
    {
        std::array<float, 30> slots {};

        for (auto& slot : slots)
            slot = -200.0f;

        return slots;
    }

    int samplesPerSlot = 1;
    int numChannels = 2;
    std::array<std::array<float, 30>, 2> slotMaxDb { silentSlots(), silentSlots() };
    int slotIndex = 0;
    int slotSampleCount = 0;

    /** The held peak in dBFS, as of the last slot close. Written by process only; read from any thread. */
    std::atomic<float> peakHoldDb { -200.0f };

private:
    /** The largest magnitude in the samples, each raised to at least 1e-21 (a NaN counts as 1e-21). */
    static float largestMagnitude (const float* samples, int numSamples) noexcept;
};
