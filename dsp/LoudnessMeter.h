#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

/**
    Weighted loudness of a multichannel signal over the last three seconds, in dB.

    Each channel is weighted by a 60 Hz first-order high-pass and a 1500 Hz high shelf,
    squared and summed into a ring of 600 bins of 5 ms. The read-out adds the channels'
    mean squares and takes 10 log10 of the sum minus 0.621. The owner calls everything
    from one thread at a time (the audio thread, or the thread that prepares it).
*/
class LoudnessMeter final
{
public:
    /** Sets the meter up and starts it afresh; blockSize is the largest block the owner passes. */
    void prepare (int numChannels, double sampleRate, int blockSize);

    /** Adds the whole buffer, which must have numChannels channels. Does nothing before prepare. */
    void process (const juce::AudioBuffer<float>& buffer);

    /** first.process (firstBuffer), then second.process (secondBuffer); the two in one pass where they allow it. */
    static void processTogether (LoudnessMeter& first, const juce::AudioBuffer<float>& firstBuffer, LoudnessMeter& second, const juce::AudioBuffer<float>& secondBuffer);

    /** The loudness in dB: never below -200 and never NaN. */
    float getLoudness() const noexcept;

    /** The same for three meters, in that order. */
    static void processTogether (LoudnessMeter& first,
                                 const juce::AudioBuffer<float>& firstBuffer,
                                 LoudnessMeter& second,
                                 const juce::AudioBuffer<float>& secondBuffer,
                                 LoudnessMeter& third,
                                 const juce::AudioBuffer<float>& thirdBuffer);

    /** Both meters' getLoudness, in one pass over their bins where they allow it. */
    static void getLoudnessTogether (const LoudnessMeter& first, const LoudnessMeter& second, float& firstLoudness, float& secondLoudness) noexcept;

    /** The same for three meters. */
    static void getLoudnessTogether (const LoudnessMeter& first,
                                     const LoudnessMeter& second,
                                     const LoudnessMeter& third,
                                     float& firstLoudness,
                                     float& secondLoudness,
                                     float& thirdLoudness) noexcept;

private:
    /** One filter's state per channel. */
    struct FilterState
    {
        float first = 0.0f;
        float second = 0.0f;
    };

    /** One channel's samples, bins, filter states and coefficients. */
    struct Lane
    {
        const float* samples;
        float* energy;
        FilterState* high;
        FilterState* shelf;
        const float* hp;
        const float* hs;
    };

    /** Adds one channel's mean square, from the sum of its complete bins, to the total. */
    void addChannel (float& sum, int channel, float binSum) const noexcept;

    /** Whether both meters are stereo and stand at the same place in equal rings. */
    bool inStepWith (const LoudnessMeter& other) const noexcept;

    /** The read-out of a stereo meter from its two channels' bin sums. */
    float stereoLoudness (float leftBinSum, float rightBinSum) const noexcept;

    /** The read-out of the channels' total. */
    static float loudnessOf (float sum) noexcept;

    Lane laneOf (const juce::AudioBuffer<float>& buffer, int channel) noexcept;

    template <size_t lanes>
    static void weigh (const Lane (&lane)[lanes], int numSamples, int& index, int& count, int binLength, int numBins) noexcept;

    int numChannels = 0;
    double sampleRate = 0.0;
    int ready = 0;
    // JUCE's designs; their raw coefficients are the ones the filters below run with.
    juce::dsp::IIR::Coefficients<float> highPass;
    juce::dsp::IIR::Coefficients<float> highShelf;
    std::vector<FilterState> highPassState;
    std::vector<FilterState> highShelfState;
    int binLength = 0;
    int numBins = 0;
    // Every channel gets every sample, so all channels stand at the same place in their bins.
    int binSampleCount = 0;
    int binIndex = 0;
    juce::AudioBuffer<float> binEnergy;
};
