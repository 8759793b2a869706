#include "TavimoLimiterAudioProcessor.h"

#include "TavimoLimiterAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
constexpr float dbToNepers = 0.115129255f; // ln (10) / 20

/** A switch's value (0.0 or 1.0) as an int flag. */
int flag (float value) noexcept
{
    return (int) value;
}

std::unique_ptr<juce::RangedAudioParameter> makeFloatParameter (const char* id,
                                                                const char* name,
                                                                juce::NormalisableRange<float> range,
                                                                float defaultValue,
                                                                int decimals,
                                                                const char* unit)
{
    const juce::String unitText (unit);

    // The text is whole whatever length the host allows.
    auto valueToText = [decimals, unitText] (float value, int)
    { return juce::String (value, decimals) + unitText; };

    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 },
                                                        name,
                                                        range,
                                                        defaultValue,
                                                        juce::AudioParameterFloatAttributes()
                                                            .withLabel ({})
                                                            .withCategory (juce::AudioProcessorParameter::genericParameter)
                                                            .withStringFromValueFunction (std::move (valueToText)));
}

/** condition ? taken : kept, by the bits: a sample that wins a comparison is kept as it is.
    A max or min instruction would give zero for a denormal sample while denormals count as
    zero, where the comparison and store of the plain fold keep the sample's own bits. */
float pick (bool condition, float taken, float kept) noexcept
{
    std::uint32_t takenBits, keptBits;
    std::memcpy (&takenBits, &taken, sizeof (float));
    std::memcpy (&keptBits, &kept, sizeof (float));
    const auto mask = 0u - (std::uint32_t) condition;
    const auto bits = (takenBits & mask) | (keptBits & ~mask);
    float result;
    std::memcpy (&result, &bits, sizeof (float));
    return result;
}

std::unique_ptr<juce::RangedAudioParameter> makeSwitch (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, defaultValue);
}

/** A limiter is the last guard before the converter: no sample that is not a finite number may
    pass it. Each such sample becomes silence; finite samples are left exactly as they are. */
void silenceNonFinite (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = std::isfinite (samples[i]) ? samples[i] : 0.0f;
    }
}

} // namespace

//==============================================================================
TavimoLimiterAudioProcessor::TavimoLimiterAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameterState (*this, nullptr, juce::Identifier ("PARAMETERS"), createParameterLayout())
{
    static_assert (std::atomic<PendingLatency>::is_always_lock_free, "the audio thread must not lock");

    for (auto* id : { "gain", "threshold", "lookahead", "clipsoft", "knee", "autothresh", "oversamp", "match", "unmatch", "compress", "clipon", "bypass" })
        parameterState.addParameterListener (id, this);
}

TavimoLimiterAudioProcessor::~TavimoLimiterAudioProcessor() = default;

const juce::String TavimoLimiterAudioProcessor::getName() const
{
    return "Tavimo Limiter";
}

double TavimoLimiterAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool TavimoLimiterAudioProcessor::acceptsMidi() const { return false; }
bool TavimoLimiterAudioProcessor::producesMidi() const { return false; }
bool TavimoLimiterAudioProcessor::isMidiEffect() const { return false; }
bool TavimoLimiterAudioProcessor::hasEditor() const { return true; }
int TavimoLimiterAudioProcessor::getNumPrograms() { return 1; }
int TavimoLimiterAudioProcessor::getCurrentProgram() { return 0; }
void TavimoLimiterAudioProcessor::setCurrentProgram (int) {}
const juce::String TavimoLimiterAudioProcessor::getProgramName (int) { return {}; }
void TavimoLimiterAudioProcessor::changeProgramName (int, const juce::String&) {}
void TavimoLimiterAudioProcessor::releaseResources() {}

juce::AudioProcessorEditor* TavimoLimiterAudioProcessor::createEditor()
{
    return new TavimoLimiterAudioProcessorEditor (*this, parameterState);
}

bool TavimoLimiterAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout TavimoLimiterAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;

    parameters.push_back (makeFloatParameter ("gain", "Gain", { -6.0f, 18.0f, 0.1f, 1.0f, false }, 0.0f, 1, "dB"));
    parameters.push_back (makeFloatParameter ("threshold", "Threshold", { -18.0f, 0.0f, 0.1f, 1.5f, false }, -0.5f, 1, "dBFS"));
    parameters.push_back (makeFloatParameter ("lookahead", "Timing", { 0.0f, maxLookaheadMs, 0.01f, 0.5f, false }, 10.0f, 2, "ms"));
    parameters.push_back (makeFloatParameter ("clipsoft", "Clipper", { 0.0f, 100.0f, 1.0f, 1.0f, false }, 30.0f, 0, "%"));
    parameters.push_back (makeFloatParameter ("knee", "Knee", { 0.0f, 3.0f, 0.01f, 0.6f, false }, 0.3f, 2, "dB"));
    parameters.push_back (makeSwitch ("oversamp", "Oversampling", true));
    parameters.push_back (makeSwitch ("autothresh", "Auto threshold", false));
    parameters.push_back (makeSwitch ("match", "Loudness matched", false));
    parameters.push_back (makeSwitch ("unmatch", "Loudness unmatched", true));
    parameters.push_back (makeSwitch ("compress", "Compressor", true));
    parameters.push_back (makeSwitch ("clipon", "Clipper", true));
    parameters.push_back (makeSwitch ("bypass", "Bypass", false));

    return { parameters.begin(), parameters.end() };
}

//==============================================================================
void TavimoLimiterAudioProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    const auto channels = getMainBusNumOutputChannels();
    const auto unchanged = channels == numChannels.load (relaxed) && std::equal_to<double>() (newSampleRate, sampleRate.load (relaxed)) && samplesPerBlock == blockSize;

    sampleRate.store (newSampleRate, relaxed);
    blockSize = samplesPerBlock;
    numChannels.store (channels, relaxed);
    channelsChanged.store (1, relaxed);

    if (prepared.load (relaxed) != 0 && unchanged)
        return;

    // Long enough for the largest latency at this rate (longest look-ahead, oversampling on),
    // so that the audio thread never resizes it and bypass stays aligned at every rate.
    const auto largestLatency = (int) std::lround (LimiterEngine::oversamplerLatency()) + (int) (((float) newSampleRate * 0.001f) * maxLookaheadMs);
    dryDelay.prepare (channels, largestLatency);

    dryBuffer.setSize (channels, blockSize);
    matchBuffer.setSize (channels, blockSize);

    inputLoudness.prepare (channels, newSampleRate, blockSize);
    outputLoudness.prepare (channels, newSampleRate, blockSize);
    matchedLoudness.prepare (channels, newSampleRate, blockSize);

    limiter.prepare (newSampleRate, channels, blockSize);

    inputPeak.prepare (newSampleRate, channels);
    outputPeak.prepare (newSampleRate, channels);

    // 0.020000001f is the float just above the one nearest to 0.02: it gives 15, 17, 33 and 65
    // at 44.1, 48, 96 and 192 kHz where the nearest one would give 15, 16, 32 and 64.
    historySamplesPerPoint.store ((int) std::ceil ((float) newSampleRate * 0.020000001f / (float) displayRate.load (relaxed)), relaxed);

    prepared.store (1, relaxed);
    updateParameters();

    // A full preparation reports at once; a change still waiting is dropped.
    auto mark = pendingLatency.load (relaxed);

    while (! pendingLatency.compare_exchange_weak (mark, { 0, mark.seconds }, relaxed))
    {
    }

    reportLatency();
}

int TavimoLimiterAudioProcessor::computeLatency() const noexcept
{
    return (int) std::lround (limiter.oversamplingLatency.load (relaxed)) + (limiter.compressorOn.load (relaxed) != 0 ? limiter.lookaheadSamples.load (relaxed) : 0);
}

void TavimoLimiterAudioProcessor::reportLatency()
{
    latencySamples.store (computeLatency(), relaxed);
    setLatencySamples (latencySamples.load (relaxed));
}

void TavimoLimiterAudioProcessor::markLatencyChange() noexcept
{
    pendingLatency.store ({ 1, 0.0f }, relaxed);
}

void TavimoLimiterAudioProcessor::countPendingLatency (float blockSeconds)
{
    auto mark = pendingLatency.load (relaxed);
    PendingLatency next;
    bool due;

    // A change marked meanwhile must restart the count, not be overwritten by it.
    do
    {
        next = { mark.pending, mark.seconds + blockSeconds };
        due = next.pending != 0 && next.seconds > 2.0f && prepared.load (relaxed) != 0;

        if (due)
            next.pending = 0;
    } while (! pendingLatency.compare_exchange_weak (mark, next, relaxed));

    if (due)
        reportLatency();
}

//==============================================================================
void TavimoLimiterAudioProcessor::updateParameters()
{
    auto value = [this] (const char* id)
    { return parameterState.getRawParameterValue (id)->load (relaxed); };

    gainDb.store (value ("gain"), relaxed);

    const auto threshold = value ("threshold");
    thresholdDb.store (threshold, relaxed);
    limiter.setThreshold (threshold);

    // Attack and release are 1.3 x the look-ahead on every road: a live change and an
    // oversampler rebuild derive the release from this factor too.
    limiter.attackFactor.store (1.3f, relaxed);
    limiter.releaseFactor = 1.3f;
    limiter.setLookahead (value ("lookahead"));
    limiter.setRelease (limiter.lookaheadMs.load (relaxed) * 1.3f);
    limiter.setClipSoftness (value ("clipsoft") * 0.0025f);
    limiter.setKnee (value ("knee"));
    limiter.setPeakDecay (650.0f);
    limiter.oversamplingOn.store (flag (value ("oversamp")), relaxed);
    limiter.updateOversampling();
    matchOn.store (flag (value ("match")), relaxed);
    limiter.autoThresholdOn.store (flag (value ("autothresh")), relaxed);
    limiter.compressorOn.store (flag (value ("compress")), relaxed);
    limiter.clipperOn.store (flag (value ("clipon")), relaxed);
    bypassed.store (flag (value ("bypass")), relaxed);
}

void TavimoLimiterAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "gain")
    {
        applyGainChange (newValue);
    }
    else if (parameterID == "threshold")
    {
        applyThresholdChange (newValue);
    }
    else if (parameterID == "lookahead")
    {
        // Any thread may get here: the audio thread derives the samples, coefficients and so
        // the latency from the new time at the start of its next engine pass.
        limiter.requestLookahead (newValue);
        markLatencyChange();
    }
    else if (parameterID == "clipsoft")
    {
        limiter.setClipSoftness (newValue * 0.0025f);
    }
    else if (parameterID == "knee")
    {
        limiter.setKnee (newValue);
    }
    else if (parameterID == "oversamp")
    {
        // The rebuild itself happens on the audio thread, at the start of the engine's next pass.
        limiter.oversamplingOn.store (flag (newValue), relaxed);
        limiter.rebuildPending.store (1, relaxed);
        markLatencyChange();
    }
    else if (parameterID == "autothresh")
    {
        limiter.autoThresholdOn.store (flag (newValue), relaxed);
    }
    else if (parameterID == "match")
    {
        if (flag (newValue) != 0)
            matchOn.store (1, relaxed);
    }
    else if (parameterID == "unmatch")
    {
        if (flag (newValue) != 0)
            matchOn.store (0, relaxed);
    }
    else if (parameterID == "compress")
    {
        limiter.compressorOn.store (flag (newValue), relaxed);
        markLatencyChange();
    }
    else if (parameterID == "clipon")
    {
        limiter.clipperOn.store (flag (newValue), relaxed);
    }
    else if (parameterID == "bypass")
    {
        bypassed.store (flag (newValue), relaxed);
    }
}

void TavimoLimiterAudioProcessor::applyGainChange (float newGainDb) noexcept
{
    const auto step = newGainDb - gainDb.load (relaxed);
    gainDb.store (newGainDb, relaxed);

    const auto now = juce::Time::getMillisecondCounterHiRes();
    auto gestureDelta = step;

    if (now - lastChangeMs.load (relaxed) >= 1000.0 || now - gestureStartMs.load (relaxed) >= 4000.0)
        gestureStartMs.store (now, relaxed);
    else
        gestureDelta = gestureDeltaDb.load (relaxed) + step;

    gestureDeltaDb.store (gestureDelta, relaxed);
    lastChangeMs.store (now, relaxed);

    // Headroom between the input's recent peaks and the threshold: the further below it the
    // peaks lie, the more of a gain step the match takes back.
    const auto x = (limiter.smoothedThresholdDb[0].load (relaxed) - inputPeak.peakHoldDb.load (relaxed) - gestureDelta) * 0.2f + 1.6f;
    const auto share = 0.5f + 0.5f * juce::dsp::FastMathApproximations::tanh (x);
    moveMatchGain (-(share * step));
}

void TavimoLimiterAudioProcessor::applyThresholdChange (float newThresholdDb) noexcept
{
    const auto step = newThresholdDb - thresholdDb.load (relaxed);
    thresholdDb.store (newThresholdDb, relaxed);
    limiter.setThreshold (newThresholdDb);

    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (now - lastChangeMs.load (relaxed) >= 1000.0)
        gestureDeltaDb.store (step, relaxed);
    else
        gestureDeltaDb.store (gestureDeltaDb.load (relaxed) + step, relaxed);

    lastChangeMs.store (now, relaxed);

    const auto x = (limiter.smoothedThresholdDb[0].load (relaxed) - inputPeak.peakHoldDb.load (relaxed)) * 0.2f + 1.6f;
    const auto share = 0.5f - 0.5f * juce::dsp::FastMathApproximations::tanh (x);
    moveMatchGain (-(share * step));
}

void TavimoLimiterAudioProcessor::moveMatchGain (float deltaDb) noexcept
{
    auto current = matchGainDb.load (relaxed);

    // The audio thread updates the gain too: retry on its value rather than overwrite it.
    // A move that is not a finite number (an infinite held peak) is dropped, so the gain stays usable.
    for (;;)
    {
        const auto next = current + deltaDb;

        if (! std::isfinite (next))
            return;

        if (matchGainDb.compare_exchange_weak (current, next, relaxed))
            return;
    }
}

void TavimoLimiterAudioProcessor::updateMatchGain (float inputLoudnessDb, float matchedLoudnessDb, float blockSeconds) noexcept
{
    const auto diff = inputLoudnessDb - matchedLoudnessDb;

    // An empty block carries no time to move by, and a read-out that is not finite (an infinite
    // sample stays in the meters for their whole window) no usable difference: the gain holds.
    if (! (blockSeconds > 0.0f) || ! std::isfinite (diff))
        return;

    auto current = matchGainDb.load (relaxed);

    for (;;)
    {
        auto target = current + 0.2f * blockSeconds * diff;
        target = target > 12.0f ? 12.0f : target;
        target = target < -18.0f ? -18.0f : target;

        const auto rate = std::abs (diff) > 1.5f ? blockSeconds * 2.5f : blockSeconds * 0.5f;
        auto step = rate * juce::dsp::FastMathApproximations::tanh ((target - current) / rate);

        // Nearly silent input: the gain may return toward 0 dB but not move away from it.
        if (inputLoudnessDb < -50.0f && step * current > 0.0f)
            step = 0.0f;

        const auto next = current + step;

        if (! std::isfinite (next))
            return;

        if (matchGainDb.compare_exchange_weak (current, next, relaxed))
            return;
    }
}

//==============================================================================
void TavimoLimiterAudioProcessor::writeHistory (const juce::AudioBuffer<float>& source)
{
    if (historyReading.load() != 0)
        return;

    historyWriting.store (1);

    const auto numSamples = source.getNumSamples();
    const auto stereo = numChannels.load (relaxed) >= 2;
    const auto step = historySamplesPerPoint.load (relaxed);
    auto index = (size_t) historyIndex.load (relaxed);

    if (numSamples > 0)
    {
        const auto* left = source.getReadPointer (0);
        const auto* right = stereo ? source.getReadPointer (1) : nullptr;

        // The point being filled is folded in locals and stored once it closes or the block
        // ends: the same comparisons in the same order as on the shared values, without an
        // atomic load and store per sample. The editor reads only while no block is written.
        auto maxL = historyMaxL[index].load (relaxed);
        auto minL = historyMinL[index].load (relaxed);
        auto maxR = stereo ? historyMaxR[index].load (relaxed) : 0.0f;
        auto minR = stereo ? historyMinR[index].load (relaxed) : 0.0f;

        const auto storePoint = [&]
        {
            historyMaxL[index].store (maxL, relaxed);
            historyMinL[index].store (minL, relaxed);

            if (stereo)
            {
                historyMaxR[index].store (maxR, relaxed);
                historyMinR[index].store (minR, relaxed);
            }
        };

        for (int i = 0; i < numSamples; ++i)
        {
            maxL = pick (left[i] > maxL, left[i], maxL);
            minL = pick (left[i] < minL, left[i], minL);

            if (stereo)
            {
                maxR = pick (right[i] > maxR, right[i], maxR);
                minR = pick (right[i] < minR, right[i], minR);
            }

            // The count is compared before it grows, so a point covers step + 2 samples.
            if (historySampleCount++ > step)
            {
                storePoint();
                index = (index + 1) % (size_t) historySize;
                historyIndex.store ((int) index, relaxed);

                maxL = -2.0f;
                minL = 2.0f;
                maxR = -2.0f;
                minR = 2.0f;
                storePoint();

                historySampleCount = 0;
            }
        }

        storePoint();
    }

    historyWriting.store (0);
}

//==============================================================================
void TavimoLimiterAudioProcessor::applyFinalClip (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    const auto* table = limiter.softClipTable.data();
    const auto numSamples = buffer.getNumSamples();

    for (int c = 0; c < channels; ++c)
    {
        // The drive that maps the channel's smoothed threshold to 1.0.
        const auto drive = std::exp (limiter.smoothedThresholdDb[c].load (relaxed) * -dbToNepers);
        const auto scale = drive * 2000.0f;
        const auto unscale = 1.0f / drive;
        auto* samples = buffer.getWritePointer (c);

        // The table positions go through a small buffer, so that the lookups run many at once.
        constexpr int pieceLength = 64;
        float positions[pieceLength];

        for (int piece = 0; piece < numSamples; piece += pieceLength)
        {
            const auto length = std::min (pieceLength, numSamples - piece);

            for (int i = 0; i < length; ++i)
                positions[i] = samples[piece + i] * scale + 4000.0f;

            LimiterEngine::lookupSoftClip (table, positions, length);

            for (int i = 0; i < length; ++i)
                samples[piece + i] = positions[i] * unscale;
        }
    }
}

void TavimoLimiterAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto channels = numChannels.load (relaxed);
    const auto rate = sampleRate.load (relaxed);
    const auto blockSeconds = (float) numSamples / (float) rate;

    if (firstBlockDone == 0)
    {
        updateParameters();
        firstBlockDone = 1;
    }

    countPendingLatency (blockSeconds);

    const auto bypassedThisBlock = hostBypassing || bypassed.load (relaxed) != 0;

    // Before anything measures, filters or delays them, so that one bad sample stays one
    // sample of silence on every path.
    silenceNonFinite (buffer);
    dryBuffer = buffer;

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // The dry copy holds the input unchanged until the dry delay at the end, where the input is
    // measured together with the output and the matched signal; where channels were cleared
    // above, the measured input differs from the copy and is measured now.
    const auto measureInputLater = getTotalNumInputChannels() >= getTotalNumOutputChannels();

    if (! measureInputLater)
    {
        inputLoudness.process (buffer);
        inputLufs.store (inputLoudness.getLoudness(), relaxed);
    }

    const auto gain = std::exp (gainDb.load (relaxed) * dbToNepers);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.applyGainRamp (channel, 0, numSamples, previousGain, gain);

    previousGain = gain;

    inputPeak.process (buffer, numSamples);

    limiter.process (buffer, numSamples);

    // The engine clips at the oversampled rate, before the down-sampling filter; clip once
    // more at the host rate so that the filter's ripple cannot overshoot.
    if (limiter.oversamplingOn.load (relaxed) != 0 && limiter.clipperOn.load (relaxed) != 0)
        applyFinalClip (buffer, channels);

    outputPeak.process (buffer, numSamples);

    writeHistory (bypassedThisBlock ? dryBuffer : buffer);

    // The matched signal carries the make-up of both engine stages and the match gain.
    matchBuffer = buffer;

    for (int c = 0; c < channels; ++c)
    {
        const auto makeupDb = limiter.clipTracker.makeupDb[(size_t) c] + limiter.compTracker.makeupDb[(size_t) c];
        matchBuffer.applyGain (c, 0, numSamples, std::exp (makeupDb * dbToNepers));
    }

    const auto matchGain = std::exp (matchGainDb.load (relaxed) * dbToNepers);

    for (int c = 0; c < channels; ++c)
        matchBuffer.applyGainRamp (c, 0, numSamples, previousMatchGain, matchGain);

    previousMatchGain = matchGain;

    // The loudness meters side by side: each measures and reads out what it would alone.
    float outputLevel, matchedLevel;

    if (measureInputLater)
    {
        float inputLevel;
        LoudnessMeter::processTogether (inputLoudness, dryBuffer, outputLoudness, buffer, matchedLoudness, matchBuffer);
        LoudnessMeter::getLoudnessTogether (inputLoudness, outputLoudness, matchedLoudness, inputLevel, outputLevel, matchedLevel);
        inputLufs.store (inputLevel, relaxed);
    }
    else
    {
        LoudnessMeter::processTogether (outputLoudness, buffer, matchedLoudness, matchBuffer);
        LoudnessMeter::getLoudnessTogether (outputLoudness, matchedLoudness, outputLevel, matchedLevel);
    }

    outputLufs.store (outputLevel, relaxed);
    matchedLufs.store (matchedLevel, relaxed);
    updateMatchGain (inputLufs.load (relaxed), matchedLufs.load (relaxed), blockSeconds);

    // The dry path waits as long as the processed one, so that bypass does not jump in time.
    if (latencySamples.load (relaxed) > 0)
    {
        dryDelay.process (dryBuffer, dryBuffer.getNumSamples(), (float) computeLatency());
    }

    if (bypassedThisBlock)
        buffer = dryBuffer;
    else if (matchOn.load (relaxed) != 0)
        buffer = matchBuffer;

    // Finite input can still overflow on the way (a huge sample times the input or match gain).
    silenceNonFinite (buffer);

    const auto endMs = juce::Time::getMillisecondCounterHiRes();
    cpuAudioSeconds += numSamples / rate;
    cpuProcessMs += endMs - startMs;

    if (cpuAudioSeconds > 1.0)
    {
        cpuLoad.store ((float) (cpuProcessMs * 0.001), relaxed);
        cpuAudioSeconds = 0.0;
        cpuProcessMs = 0.0;
    }
}

void TavimoLimiterAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    hostBypassing = true;
    processBlock (buffer, midi);
    hostBypassing = false;
}

//==============================================================================
void TavimoLimiterAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameterState.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TavimoLimiterAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameterState.state.getType()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    // JUCE reads "nan" as a number and would hand it on to the audio path; a value that is no
    // number counts as missing, so that parameter takes its default.
    for (auto child : tree)
        if (child.hasProperty ("value") && std::isnan ((float) child.getProperty ("value")))
            child.removeProperty ("value", nullptr);

    parameterState.replaceState (tree);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TavimoLimiterAudioProcessor();
}
