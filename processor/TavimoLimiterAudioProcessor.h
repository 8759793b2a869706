#pragma once

#include "DelayRing.h"
#include "LimiterEngine.h"
#include "LoudnessMeter.h"
#include "PeakMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

/**
    The plug-in's processor: input gain, the limiter engine, a final clip, loudness matching
    of the output to the input, a dry path delayed by the latency, metering and the waveform
    history that the editor draws.

    Threads: processBlock and writeHistory run on the audio thread; prepareToPlay and the state
    calls on the host's activation thread; parameterChanged on whichever thread set the value;
    the editor reads the public fields from the message thread. Every field that more than one
    thread touches is a relaxed atomic, so a change is seen by the next sample or block; the
    history rings are handed over with the two flags historyWriting and historyReading, and the
    audio thread never waits for the editor.
*/
class TavimoLimiterAudioProcessor final : public juce::AudioProcessor
    , public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int historySize = 1000;
    /** The longest look-ahead ("lookahead" parameter) in ms. */
    static constexpr float maxLookaheadMs = 15.0f;

    /** A latency change waiting to be reported, with the seconds of audio processed since it was
        marked. Both live in one atomic, so that marking a change is a single update. */
    struct PendingLatency
    {
        int pending = 0;
        float seconds = 0.0f;
    };

    /** Message thread (or whichever thread the host creates plug-ins on). */
    TavimoLimiterAudioProcessor();
    ~TavimoLimiterAudioProcessor() override;

    const juce::String getName() const override;

    /** Host activation thread: sets up for a sample rate, a largest block and the output bus's channel count. */
    void prepareToPlay (double newSampleRate, int samplesPerBlock) override;

    /** Keeps everything as prepared. */
    void releaseResources() override;

    /** Audio thread: the whole chain, in place. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    /** Audio thread, while the host's own bypass is engaged: the whole chain as with "bypass" on,
        so the output is the input delayed by the latency through the same dry path, and switching
        either way sounds as the plug-in's own bypass does. The meters, the loudness match and the
        engine keep running on the input as they do then, and the history shows the undelayed input. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    /** Message thread. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /** Host state thread: writes the parameter tree as JUCE's binary XML block. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Host state thread: restores a block written by getStateInformation; anything else is ignored. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Mono or stereo, with the main input equal to the main output. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Any thread: applies one parameter change (value in the parameter's own range). */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The twelve parameters, in the order hosts list them. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Reads every parameter's current value into the processor's and the engine's fields.
        Called by prepareToPlay and on the first block. */
    void updateParameters();

    /** Audio thread: the per-block loudness-match update of matchGainDb from the block's input
        and matched loudness (dB) and its duration in seconds. */
    void updateMatchGain (float inputLoudnessDb, float matchedLoudnessDb, float blockSeconds) noexcept;

    /** Audio thread: folds a block into the waveform history, unless the editor is reading it. */
    void writeHistory (const juce::AudioBuffer<float>& source);

    //==============================================================================
    /** Host rate of the last prepareToPlay, in Hz. */
    std::atomic<double> sampleRate { 44100.0 };
    /** Channel count of the main output bus at the last prepareToPlay; the editor copies it. */
    std::atomic<int> numChannels { 2 };
    /** Set by every prepareToPlay; the editor copies numChannels and clears it. */
    std::atomic<int> channelsChanged { 0 };
    /** The "bypass" switch: the output is the delayed dry input. */
    std::atomic<int> bypassed { 0 };

    /** Waveform history rings (linear sample values): per point the largest and smallest sample
        of channel 0 (L) and channel 1 (R). Written by the audio thread, drawn by the editor. */
    std::array<std::atomic<float>, historySize> historyMaxL {};
    std::array<std::atomic<float>, historySize> historyMaxR {};
    std::array<std::atomic<float>, historySize> historyMinL {};
    std::array<std::atomic<float>, historySize> historyMinR {};
    /** Set by the audio thread while it writes the rings. */
    std::atomic<int> historyWriting { 0 };
    /** Set by the editor while it draws the rings; the audio thread drops blocks meanwhile. */
    std::atomic<int> historyReading { 0 };
    /** The editor's refresh rate in Hz, from which the history step follows. */
    std::atomic<int> displayRate { 60 };
    /** Ring position (0 to 999) of the point being filled. */
    std::atomic<int> historyIndex { 0 };
    int historySampleCount = 0;
    /** History step in samples; a point covers historySamplesPerPoint + 2 samples. */
    std::atomic<int> historySamplesPerPoint { 1 };

    /** The loudness-matched output is selected ("match"). */
    std::atomic<int> matchOn { 0 };
    /** Latency in samples last reported to the host. */
    std::atomic<int> latencySamples { 0 };
    /** A latency change waiting for more than 2.0 s of audio before it is reported. */
    std::atomic<PendingLatency> pendingLatency { PendingLatency {} };

    LoudnessMeter inputLoudness;
    LoudnessMeter matchedLoudness;
    LoudnessMeter outputLoudness;
    LimiterEngine limiter;
    /** Peak of the block after the input gain; its held value is read from any thread. */
    PeakMeter inputPeak;
    /** Peak of the processed block. */
    PeakMeter outputPeak;

    /** The "gain" parameter in dB. */
    std::atomic<float> gainDb { 0.0f };
    /** Linear input gain reached at the end of the last block (audio thread). */
    float previousGain = 1.0f;
    double cpuAudioSeconds = 0.0;
    double cpuProcessMs = 0.0;
    /** Seconds of processing per window of just over a second of audio; the editor shows it. */
    std::atomic<float> cpuLoad { 0.0f };
    /** Loudness-match gain in dB; changed by the audio thread and by gain and threshold changes. */
    std::atomic<float> matchGainDb { 0.0f };
    /** Linear match gain reached at the end of the last block (audio thread). */
    float previousMatchGain = 1.0f;
    /** Loudness read-outs in dB after the last block: input, output and matched signal. */
    std::atomic<float> inputLufs { -20.0f };
    std::atomic<float> outputLufs { -20.0f };
    std::atomic<float> matchedLufs { -20.0f };
    /** The "threshold" parameter in dBFS; the editor draws it. */
    std::atomic<float> thresholdDb { 0.0f };
    /** Gain and threshold steps summed over the current gesture, in dB. */
    std::atomic<float> gestureDeltaDb { 0.0f };
    /** Time stamps in ms (Time::getMillisecondCounterHiRes): start of the gain gesture, last gain or threshold change. */
    std::atomic<double> gestureStartMs { 0.0 };
    std::atomic<double> lastChangeMs { 0.0 };
    /** A full preparation has completed. */
    std::atomic<int> prepared { 0 };
    /** processBlock has run updateParameters once (audio thread). */
    int firstBlockDone = 0;
    /** The block being processed comes through processBlockBypassed (audio thread). */
    bool hostBypassing = false;
    /** Largest block of the last prepareToPlay. */
    int blockSize = 4096;
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> matchBuffer;
    DelayRing dryDelay;

    /** The parameter tree, type "PARAMETERS"; the editor binds its controls to it. */
    juce::AudioProcessorValueTreeState parameterState;

private:
    int computeLatency() const noexcept;
    void reportLatency();
    void markLatencyChange() noexcept;
    void countPendingLatency (float blockSeconds);
    void moveMatchGain (float deltaDb) noexcept;
    void applyGainChange (float newGainDb) noexcept;
    void applyThresholdChange (float newThresholdDb) noexcept;
    void applyFinalClip (juce::AudioBuffer<float>& buffer, int channels) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavimoLimiterAudioProcessor)
};
