#pragma once

#include "PlainMakeupTracker.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace reference
{
/**
    The limiter engine written out sample by sample, in the plainest form: the same float
    operations in the same order as the engine's description, with no hoisting, no caching and
    no atomics. It uses JUCE's oversampler (the same design) and a plain ring buffer for the
    look-ahead. Tests feed it and the production engine the same calls and compare every
    output sample and every detector bit for bit.
*/
class PlainEngine final
{
public:
    static constexpr int tableSize = 8001;
    static constexpr int maxLookaheadSamples = 44100;

    PlainEngine();

    void prepare (double sampleRate, int numChannels, int blockSize);
    void allocateBuffers();
    void updateOversampling();
    void setLookahead (float ms);
    /** Stores the time only; the next process derives everything else from it. */
    void requestLookahead (float ms);
    void setRelease (float ms);
    void setThreshold (float dB);
    void setKnee (float dB);
    void setPeakDecay (float dBPerSecond);
    void setClipSoftness (float k);
    void process (juce::AudioBuffer<float>& buffer, int numSamples);

    /** The clip table's interpolated lookup at a table position. */
    static float lookup (const float* table, float position);

    /** The soft clipper's transfer curve for softness k. */
    static float softClip (float x, float k);

    float coefficient (float ms) const;

    float thresholdDb = 0.0f;
    float gainReductionDb[2] = { 0.0f, 0.0f };
    float peakLevelDb[2] = { 0.0f, 0.0f };
    float peakDecayPerSample = 0.01f;
    // Production starts both channels at the floor, so that stereo channels behave alike.
    float autoThresholdOffsetDb[2] = { -50.0f, -50.0f };
    float releaseMs = 10.0f;
    float thresholdSmoothing = 0.01f;
    int rebuildPending = 0;
    int lookaheadPending = 0;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    int oversamplingFactor = 1;
    int oversamplingOrder = 0;
    int oversamplingOn = 0;
    float oversamplingLatency = 0.0f;
    int lookaheadSamples = 0;
    float lookaheadMs = 10.0f;
    float attackCoeff = 1.0f;
    float attackFactor = 1.0f;
    float releaseFactor = 1.0f;
    float releaseCoeff = 1.0f;
    int autoThresholdOn = 0;
    float autoThresholdDecayPerSample = 0.01f;
    int compressorOn = 1;
    int clipperOn = 1;
    juce::AudioBuffer<float> workBuffer;
    std::vector<float> thresholdTrack[2];
    float smoothedThresholdDb[2] = { 0.0f, 0.0f };
    float softClipTable[tableSize];
    PlainMakeupTracker compTracker;
    PlainMakeupTracker clipTracker;
    int oversamplingReady = 0;
    double sampleRate = 44100.0;
    int numChannels = 2;
    int blockSize = 4096;
    float kneeDb = 4.0f;
    float halfKneeDb = 2.0f;

    /** The look-ahead delay: per channel, every pushed sample in a ring. */
    std::vector<float> delayLine[2];
    int delayWrite[2] = { 0, 0 };

private:
    void buildOversampler();
    void processPiece (juce::AudioBuffer<float>& buffer, int numSamples);
    float pushAndPop (int channel, float x, int delay);

    int oversamplerChannels = 0;
    int oversamplerBlockSize = 0;
};
} // namespace reference
