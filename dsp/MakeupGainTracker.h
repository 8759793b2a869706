#pragma once

#include "RmsMeter.h"

#include <vector>

/**
    Follows one stage of the limiter engine and works out, per channel, the gain in dB
    that would bring the stage's output back to the level of its input.

    It measures the RMS level before and after the stage over the last second and moves
    makeupDb toward their difference: smoothly, with a soft cap on the speed, frozen
    against growth while the input is nearly silent, and within fixed bounds. It changes
    no audio. All calls come from the audio thread, or from the thread preparing the owner.
*/
class MakeupGainTracker final
{
public:
    /** Sets the tracker up; keeps meters, levels and make-up while channel count, rate and block size stay. */
    void prepare (int numChannels,
                  double sampleRate,
                  int blockSize,
                  float smoothingSeconds,
                  float maxMakeupDb,
                  float minMakeupDb,
                  float maxRateDbPerSecond);

    /** Measures the stage input; the block needs at least numChannels channels. */
    void measureBefore (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** Measures the stage output; the block needs at least numChannels channels. */
    void measureAfter (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** finished.measureAfter (block), then next.measureBefore (block), in one pass where the meters allow it. */
    static void measureAfterAndBefore (MakeupGainTracker& finished, MakeupGainTracker& next, const juce::dsp::AudioBlock<float>& block) noexcept;

    /** Moves makeupDb by one update covering numSamples / divisor samples. An empty update changes nothing. */
    void updateGain (int numSamples, int divisor) noexcept;

    /** Per channel: the make-up gain in dB. */
    std::vector<float> makeupDb { 0.0f };

private:
    std::vector<float> previousMakeupDb { 0.0f };
    std::vector<float> levelBeforeDb { 0.0f };

public:
    /** Per channel: the stage output's level in dB; the engine adds makeupDb to it before updateGain. */
    std::vector<float> levelAfterDb { 0.0f };

private:
    int numChannels = 2;
    int blockSize = 4096;
    int prepared = 0;
    float sampleRate = 44100.0f;
    float smoothingCoeff = 0.0f;
    float maxRateDbPerSecond = 0.0f;
    float maxMakeupDb = 0.0f;
    float minMakeupDb = 0.0f;
    RmsMeter beforeMeter;
    RmsMeter afterMeter;
    int needsPrepare = 1;
};
