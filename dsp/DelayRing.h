#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/**
    A whole-sample delay per channel that gives what juce::dsp::DelayLine with no
    interpolation gives when every sample is pushed and popped once: the sample written
    delay samples before, silence before the start, the delay limited to the longest one.

    The history lives in a ring whose length is a power of two, so a block is copied in and
    read back out without a division per sample. prepare and reset are not for the audio
    thread while it processes; process is.
*/
class DelayRing final
{
public:
    /** Sizes the ring for delays up to maximumDelaySamples (as DelayLine::setMaximumDelayInSamples) and clears it. */
    void prepare (int numChannels, int maximumDelaySamples);

    /** Clears the history. */
    void reset() noexcept;

    /** The longest delay, as DelayLine::getMaximumDelayInSamples gives it. */
    int getMaximumDelayInSamples() const noexcept { return maximumDelay; }

    /** Delays the first numSamples samples of every prepared channel in place; delay in samples
        as DelayLine::setDelay takes it (limited to [0, maximum], rounded down). */
    void process (juce::AudioBuffer<float>& buffer, int numSamples, float delaySamples) noexcept;

private:
    int maximumDelay = 3;
    int ringMask = 0;
    int writeIndex = 0;
    std::vector<std::vector<float>> rings;
};
