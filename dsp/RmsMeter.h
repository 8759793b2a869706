#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

/**
    Mean-square level of each channel over the last second, in dB.

    The signal is summed into a ring of 200 bins of 5 ms per channel; the read-out is
    the mean square of every bin except the one being filled. All calls come from one
    thread at a time (the audio thread, or the thread that prepares the owner).
*/
class RmsMeter final
{
public:
    /** Sets the meter up for this channel count and rate and starts it afresh. */
    void prepare (int numChannels, double sampleRate);

    /** Adds the block's first numChannels channels to the bins. Does nothing before prepare. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** first.process (block), then second.process (block); the two in one pass where they allow it. */
    static void processTogether (RmsMeter& first, RmsMeter& second, const juce::dsp::AudioBlock<float>& block) noexcept;

    /** Level of one channel in dB: never below -200 and never NaN. */
    float getLevel (int channel) const noexcept;

    /** Every channel's level, as getLevel gives it, into levels[0, numChannels). */
    void getLevels (float* levels) const noexcept;

private:
    float levelOf (float binSum) const noexcept;

    int numChannels = 0;
    double sampleRate = 0.0;
    int ready = 0;
    int binLength = 0;
    int numBins = 0;
    // Every channel gets every sample, so all channels stand at the same place in their bins.
    int binSampleCount = 0;
    int binIndex = 0;
    juce::AudioBuffer<float> binEnergy;
};
