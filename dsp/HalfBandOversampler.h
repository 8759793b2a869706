#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

/**
    2x up- and down-sampling through JUCE's equiripple half-band FIR design, in polyphase form.

    The filters are the ones juce::dsp::Oversampling builds for filterHalfBandFIREquiripple,
    designed by JUCE at construction. Every output is the same sum as in JUCE's stage, term by
    term in the same order; only the bookkeeping differs: the inputs wait in linear histories
    rather than shifted state arrays, and four neighbouring outputs are summed side by side.

    Construction, initProcessing and reset allocate or clear and are not for the audio thread
    while it processes; processSamplesUp and processSamplesDown are the audio thread's.
*/
class HalfBandOversampler final
{
public:
    /** Designs both filters: normalised transition widths and stopband amplitudes in dB, as JUCE takes them. */
    HalfBandOversampler (int numChannels, float transitionWidthUp, float stopbandDbUp, float transitionWidthDown, float stopbandDbDown);

    /** Sizes the state for blocks of up to maxBlockSize base-rate samples and clears it. */
    void initProcessing (int maxBlockSize);

    /** Clears the filters' state, as after construction. */
    void reset() noexcept;

    /** The filters' combined delay in base-rate samples. */
    float getLatencyInSamples() const noexcept { return latency; }

    /** Filters the block up to twice its length; the result lives here until the next call. */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;

    /** Filters the last up-sampled block (processed in place or not) down into output. */
    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept;

private:
    /** A half-band filter's taps as the two phases use them. */
    struct Phases
    {
        void design (float transitionWidth, float stopbandDb);

        std::vector<float> pairTaps; // taps 0, 2, 4 ... below the centre, each shared by a pair of inputs
        float centreTap = 0.0f;
        int order = 0;
        int span = 0; // (taps - 1) / 2: the even phase's longest delay, in base-rate samples
    };

    static void sumPairs (const Phases& phases, const float* history, float* out, int numSamples) noexcept;

    int numChannels = 0;
    int maxBlockSize = 0;
    float latency = 0.0f;
    Phases up;
    Phases down;
    int oddDelay = 0; // delay of the down filter's odd phase, in base-rate samples
    std::vector<std::vector<float>> upHistory;
    std::vector<std::vector<float>> downEvenHistory;
    std::vector<std::vector<float>> downOddHistory;
    juce::AudioBuffer<float> upsampled;

    JUCE_DECLARE_NON_COPYABLE (HalfBandOversampler)
};
