#pragma once

#include "HalfBandOversampler.h"
#include "MakeupGainTracker.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/**
    The limiter engine: optional 2x oversampling, a look-ahead compressor with soft knee
    and automatic threshold, a table-driven soft clipper, and a make-up gain tracker
    around each of the two stages.

    process runs on the audio thread. The setters and the switch fields may be written
    from any thread while a block is being processed; those fields are relaxed atomics,
    so a change lands at the next sample (values read per sample) or block (switches).
    prepare is called while no block is being processed.
*/
class LimiterEngine final
{
public:
    static constexpr int tableSize = 8001;
    static constexpr int maxLookaheadSamples = 44100;

    LimiterEngine();

    /** Stores the base rate, channel count (1 or 2) and largest block size, and sizes the per-block state. */
    void prepare (double sampleRate, int numChannels, int blockSize);

    /** Sizes the per-block state and re-prepares the trackers and the look-ahead delay for the current factor. */
    void allocateBuffers();

    /** Rebuilds the oversampler when oversamplingOn differs from the built state, and everything that depends on the factor. */
    void updateOversampling();

    /** Look-ahead time in ms; also sets the attack and release from it, at once. For set-up,
        while no block is being processed, and for the audio thread. */
    void setLookahead (float ms) noexcept;

    /** Look-ahead time in ms from any thread: only the time is stored here; the next process
        derives the look-ahead in samples, the attack and the release from it, so that those are
        written by one thread only. */
    void requestLookahead (float ms) noexcept;

    /** Release time in ms. */
    void setRelease (float ms) noexcept;

    /** The user's threshold in dB. */
    void setThreshold (float dB) noexcept;

    /** Knee width in dB, at least 0.01. */
    void setKnee (float dB) noexcept;

    /** Fall of the peak detector in dB per second. */
    void setPeakDecay (float dBPerSecond) noexcept;

    /** Rebuilds softClipTable for a softness k (0 = hard clip); entries are written in place. */
    void setClipSoftness (float k) noexcept;

    /** Processes one block in place: at most blockSize samples, numChannels channels. Audio thread. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples);

    /** Interpolated lookup of the clip table at a table position (input x 2000 + 4000). Defined for every float. */
    static float lookupSoftClip (const std::atomic<float>* table, float position) noexcept;

    /** The lookup of each position, in place: the same values as one lookup at a time. */
    static void lookupSoftClip (const std::atomic<float>* table, float* positions, int numPositions) noexcept;

    /** The latency in base-rate samples of the oversampler while it is on; the same at every
        rate, channel count and block size. Not for the audio thread (the first call builds one). */
    static float oversamplerLatency();

    /** The smoothing coefficient of a time in ms at the current processing rate. */
    float smoothingCoefficient (float ms) const noexcept;

    std::atomic<float> thresholdDb { 0.0f };
    float gainReductionDb[2] = { 0.0f, 0.0f };
    float peakLevelDb[2] = { 0.0f, 0.0f };
    std::atomic<float> peakDecayPerSample { 0.01f };
    std::atomic<float> autoThresholdOffsetDb[2] = { { -50.0f }, { -50.0f } };
    std::atomic<float> releaseMs { 10.0f };
    std::atomic<float> thresholdSmoothing { 0.01f };
    std::atomic<int> rebuildPending { 0 };
    /** requestLookahead has stored a time that the next process derives from. */
    std::atomic<int> lookaheadPending { 0 };
    std::unique_ptr<HalfBandOversampler> oversampler;
    std::atomic<int> oversamplingFactor { 1 };
    std::atomic<int> oversamplingOrder { 0 };
    std::atomic<int> oversamplingOn { 0 };
    std::atomic<float> oversamplingLatency { 0.0f };
    std::atomic<int> lookaheadSamples { 0 };
    std::atomic<float> lookaheadMs { 10.0f };
    std::atomic<float> attackCoeff { 1.0f };
    std::atomic<float> attackFactor { 1.0f };
    float releaseFactor = 1.0f;
    std::atomic<float> releaseCoeff { 1.0f };
    std::atomic<int> autoThresholdOn { 0 };
    std::atomic<float> autoThresholdDecayPerSample { 0.01f };
    std::atomic<int> compressorOn { 1 };
    std::atomic<int> clipperOn { 1 };
    std::vector<float> thresholdTrack[2];
    std::atomic<float> smoothedThresholdDb[2] = { { 0.0f }, { 0.0f } };
    std::array<std::atomic<float>, tableSize> softClipTable;
    MakeupGainTracker compTracker;
    MakeupGainTracker clipTracker;
    int oversamplingReady = 0;
    std::atomic<double> sampleRate { 44100.0 };
    int numChannels = 2;
    int blockSize = 4096;
    std::atomic<float> kneeDb { 4.0f };
    std::atomic<float> halfKneeDb { 2.0f };
    /** The look-ahead delay per channel: a ring holding more than the longest delay, so that
        a delay of d reads the sample written d samples before, or silence before the start. */
    static constexpr int lookaheadRingSize = 65536;
    std::vector<float> lookaheadRing[2];
    int lookaheadWriteIndex = 0;

private:
    void buildOversampler();
    void updateLookaheadTimes (float ms) noexcept;
    void updateThresholdSmoothing() noexcept;
    void compress (juce::dsp::AudioBlock<float>& block, int n, float peakDecay, float autoDecay, float delay) noexcept;
    void trackThreshold (juce::dsp::AudioBlock<float>& block, int n, float autoDecay) noexcept;
    void clip (juce::dsp::AudioBlock<float>& block, int n) noexcept;
    void updateTracker (MakeupGainTracker& tracker, int n) noexcept;

    // Shape the current oversampler was built for.
    int oversamplerChannels = 0;
    int oversamplerBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE (LimiterEngine)
};
