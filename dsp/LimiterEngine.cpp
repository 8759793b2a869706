#include "LimiterEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
constexpr float dbToNepers = 0.115129255f; // ln (10) / 20

float clampUnit (float value) noexcept
{
    return std::min (1.0f, std::max (0.0f, value));
}

/** Level of a sample in dB. An infinite sample counts like a NaN one: as no level at all.
    Left to rise, +inf would hold the detectors, and with them the gain reduction, there for good. */
float sampleLevelDb (float x) noexcept
{
    const auto level = 20.0f * std::log10 (std::max (std::abs (x), 1.0e-21f));
    return level < std::numeric_limits<float>::infinity() ? level : std::numeric_limits<float>::quiet_NaN();
}

/** The clipper's transfer curve for softness k. */
float softClip (float x, float k) noexcept
{
    const auto a = std::abs (x);
    float magnitude;

    if (a <= 1.0f - k)
    {
        magnitude = a;
    }
    else if (a >= 1.0f + k)
    {
        magnitude = 1.0f;
    }
    else
    {
        const auto u = (k + k > 1.0e-11f) ? (a - (1.0f - k)) / k : 1.0f;
        magnitude = (1.0f - k) + k * u * (1.0f - u / 4.0f);
    }

    return x >= 0.0f ? magnitude : -magnitude;
}

/** The 2x stage: half-band equiripple FIRs, transition 0.05 and -90 dB up, 0.06 and -75 dB down. */
void addTheOversamplingStage (juce::dsp::Oversampling<float>& oversampler)
{
    oversampler.clearOversamplingStages();
    oversampler.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, 0.05f, -90.0f, 0.06f, -75.0f);
}
} // namespace

LimiterEngine::LimiterEngine()
{
    // The editor may draw the curve before the processor has set the softness: start with the default.
    setClipSoftness (0.075f);
}

void LimiterEngine::prepare (double newSampleRate, int newNumChannels, int newBlockSize)
{
    sampleRate.store (newSampleRate, relaxed);
    numChannels = newNumChannels;
    blockSize = newBlockSize;
    autoThresholdDecayPerSample.store (0.5f / (float) newSampleRate, relaxed);

    // An oversampler built for fewer channels or shorter blocks would be overrun by the next
    // block: fit it to the new shape now, off the audio thread. Its design, and so its latency,
    // does not change.
    if (oversampler != nullptr && oversamplingOrder.load (relaxed) > 0 && (oversamplerChannels != numChannels || oversamplerBlockSize != blockSize))
        buildOversampler();

    // The threshold's 2 ms follow the new rate, also when nothing is rebuilt.
    updateThresholdSmoothing();
    allocateBuffers();
}

void LimiterEngine::allocateBuffers()
{
    const auto factor = oversamplingFactor.load (relaxed);
    const auto rate = sampleRate.load (relaxed);

    for (int c = 0; c < numChannels; ++c)
        thresholdTrack[c].assign ((size_t) (blockSize * factor), 0.0f);

    compTracker.prepare (numChannels, rate * factor, blockSize * factor, 3.0f, 12.0f, 0.0f, 0.2f);
    clipTracker.prepare (numChannels, rate * factor, blockSize * factor, 3.0f, 12.0f, -12.0f, 0.2f);

    lookaheadDelay.reset();
    lookaheadDelay.prepare ({ rate * factor, (juce::uint32) (blockSize * factor), (juce::uint32) numChannels });
    lookaheadDelay.setMaximumDelayInSamples (maxLookaheadSamples);
}

void LimiterEngine::buildOversampler()
{
    oversampler.reset();
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> ((size_t) numChannels);
    oversamplingLatency.store (0.0f, relaxed);

    if (oversamplingOrder.load (relaxed) == 1)
    {
        addTheOversamplingStage (*oversampler);
        oversampler->reset();
        oversampler->initProcessing ((size_t) blockSize);
        oversamplingLatency.store (oversampler->getLatencyInSamples(), relaxed);
    }

    oversamplerChannels = numChannels;
    oversamplerBlockSize = blockSize;
}

float LimiterEngine::oversamplerLatency()
{
    static const auto latency = []
    {
        juce::dsp::Oversampling<float> oversampler (1);
        addTheOversamplingStage (oversampler);
        oversampler.initProcessing (1);
        return oversampler.getLatencyInSamples();
    }();

    return latency;
}

void LimiterEngine::updateOversampling()
{
    const auto newOrder = oversamplingOn.load (relaxed) != 0 ? 1 : 0;

    if (oversamplingReady != 0 && newOrder == oversamplingOrder.load (relaxed))
        return;

    oversamplingOrder.store (newOrder, relaxed);
    oversamplingFactor.store (1 << newOrder, relaxed);

    buildOversampler();

    updateLookaheadTimes (lookaheadMs.load (relaxed));
    updateThresholdSmoothing();

    allocateBuffers();
    oversamplingReady = 1;
}

float LimiterEngine::smoothingCoefficient (float ms) const noexcept
{
    if (! (ms >= 0.01f))
        return 1.0f;

    const auto samples = ms * 0.001f * (float) sampleRate.load (relaxed) * (float) oversamplingFactor.load (relaxed);
    return clampUnit (1.0f - std::exp (-1.0f / samples));
}

void LimiterEngine::updateLookaheadTimes (float ms) noexcept
{
    lookaheadSamples.store ((int) (((float) sampleRate.load (relaxed) * 0.001f) * ms), relaxed);
    attackCoeff.store (smoothingCoefficient (attackFactor.load (relaxed) * ms), relaxed);

    const auto release = ms * releaseFactor;
    releaseMs.store (release, relaxed);
    releaseCoeff.store (smoothingCoefficient (release), relaxed);
}

void LimiterEngine::updateThresholdSmoothing() noexcept
{
    const auto smoothingTime = (float) sampleRate.load (relaxed) * 0.002f * (float) oversamplingFactor.load (relaxed);
    thresholdSmoothing.store (clampUnit (1.0f - std::exp (-1.0f / smoothingTime)), relaxed);
}

void LimiterEngine::setLookahead (float ms) noexcept
{
    lookaheadMs.store (ms, relaxed);
    updateLookaheadTimes (ms);
}

void LimiterEngine::requestLookahead (float ms) noexcept
{
    lookaheadMs.store (ms, relaxed);
    lookaheadPending.store (1, std::memory_order_release);
}

void LimiterEngine::setRelease (float ms) noexcept
{
    releaseMs.store (ms, relaxed);
    releaseCoeff.store (smoothingCoefficient (ms), relaxed);
}

void LimiterEngine::setThreshold (float dB) noexcept
{
    thresholdDb.store (dB, relaxed);
}

void LimiterEngine::setKnee (float dB) noexcept
{
    const auto knee = dB > 0.01f ? dB : 0.01f;
    kneeDb.store (knee, relaxed);
    halfKneeDb.store (knee * 0.5f, relaxed);
}

void LimiterEngine::setPeakDecay (float dBPerSecond) noexcept
{
    peakDecayPerSample.store (dBPerSecond / (float) sampleRate.load (relaxed), relaxed);
}

void LimiterEngine::setClipSoftness (float k) noexcept
{
    for (int i = 0; i < tableSize - 1; ++i)
        softClipTable[(size_t) i].store (softClip ((float) i * 0.0005f - 2.0f, k), relaxed);

    softClipTable[tableSize - 1].store (softClip (2.0f, k), relaxed);
}

float LimiterEngine::lookupSoftClip (const std::atomic<float>* table, float position) noexcept
{
    // A plain (int) cast is undefined for NaN, infinities and values beyond int's range, so
    // the index is limited while still a float; every finite position gives the same result.
    const auto whole = std::trunc (position);
    const auto index = whole >= 7999.0f ? 7999 : (whole > 0.0f ? (int) whole : 0);
    const auto fraction = std::isinf (position) ? 0.0f : position - whole;

    const auto low = table[index].load (relaxed);
    const auto high = table[index + 1].load (relaxed);
    return low + (high - low) * fraction;
}

void LimiterEngine::process (juce::AudioBuffer<float>& buffer, int numSamples)
{
    jassert (buffer.getNumChannels() == numChannels);

    // The per-block state and the oversampler hold blockSize samples. A host that sends a
    // longer block than it announced gets it processed in pieces rather than overrun.
    if (numSamples > blockSize && blockSize > 0)
    {
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto length = std::min (blockSize, numSamples - start);
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            process (piece, length);
        }

        return;
    }

    // Clear the requests before acting on them, so that a change arriving meanwhile is not lost.
    const auto lookaheadChanged = lookaheadPending.exchange (0, std::memory_order_acquire) != 0;

    if (rebuildPending.exchange (0) != 0 || oversamplingReady == 0)
        updateOversampling();

    if (lookaheadChanged)
        updateLookaheadTimes (lookaheadMs.load (relaxed));

    workBuffer = buffer;

    juce::dsp::AudioBlock<float> baseBlock (workBuffer);
    const auto factor = oversamplingFactor.load (relaxed);
    // An empty block has nothing to filter; JUCE's oversampler is not meant to see one.
    const auto oversampling = oversamplingOrder.load (relaxed) > 0 && oversampler != nullptr && numSamples > 0;

    auto block = oversampling ? oversampler->processSamplesUp (baseBlock) : baseBlock;
    const auto n = oversampling ? (int) ((float) numSamples * (float) factor) : numSamples;
    const auto divisor = oversampling ? (float) factor : 1.0f;
    const auto peakDecay = peakDecayPerSample.load (relaxed) / divisor;
    const auto autoDecay = autoThresholdDecayPerSample.load (relaxed) / divisor;
    const auto delay = (float) lookaheadSamples.load (relaxed) * divisor;

    if (compressorOn.load (relaxed) != 0)
    {
        compTracker.measureBefore (block);
        compress (block, n, peakDecay, autoDecay, delay);
        compTracker.measureAfter (block);
        updateTracker (compTracker, n);
    }
    else
    {
        trackThreshold (block, n, autoDecay);
    }

    if (clipperOn.load (relaxed) != 0)
    {
        clipTracker.measureBefore (block);
        clip (block, n);
        clipTracker.measureAfter (block);
        updateTracker (clipTracker, n);
    }

    if (oversampling)
        oversampler->processSamplesDown (baseBlock);

    buffer = workBuffer;
}

void LimiterEngine::compress (juce::dsp::AudioBlock<float>& block, int n, float peakDecay, float autoDecay, float delay) noexcept
{
    if (n <= 0) // an empty block has no channel data to point at
        return;

    lookaheadDelay.setDelay (delay);

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = block.getChannelPointer ((size_t) c);
        auto* track = thresholdTrack[c].data();

        for (int i = 0; i < n; ++i)
        {
            const auto x = samples[i];
            const auto level = sampleLevelDb (x);

            auto peak = peakLevelDb[c];
            peak = level > peak ? level : std::max (peak - peakDecay, -200.0f);
            peakLevelDb[c] = peak;

            auto offset = autoThresholdOffsetDb[c].load (relaxed);
            offset = peak >= offset ? peak : std::max (offset - autoDecay, -50.0f);
            autoThresholdOffsetDb[c].store (offset, relaxed);

            const auto threshold = (autoThresholdOn.load (relaxed) != 0 ? offset : 0.0f) + thresholdDb.load (relaxed);
            track[i] = threshold;

            auto smoothed = smoothedThresholdDb[c].load (relaxed);
            smoothed += (threshold - smoothed) * thresholdSmoothing.load (relaxed);
            smoothedThresholdDb[c].store (smoothed, relaxed);

            // Soft knee, unlimited ratio.
            const auto over = peak - threshold;
            const auto knee = kneeDb.load (relaxed);
            const auto halfKnee = halfKneeDb.load (relaxed);
            float target;

            if (over < -halfKnee)
                target = 0.0f;
            else if (over > halfKnee)
                target = over;
            else
                target = (over + halfKnee) * (over + halfKnee) / (knee + knee);

            auto& reduction = gainReductionDb[c];
            const auto coeff = target > reduction ? attackCoeff.load (relaxed) : releaseCoeff.load (relaxed);
            reduction += (target - reduction) * coeff;

            // The gain comes from the undelayed sample and lands on the delayed one.
            lookaheadDelay.pushSample (c, x);
            const auto delayed = lookaheadDelay.popSample (c);
            samples[i] = delayed * std::exp (-reduction * dbToNepers);
        }
    }
}

void LimiterEngine::trackThreshold (juce::dsp::AudioBlock<float>& block, int n, float autoDecay) noexcept
{
    if (n <= 0) // an empty block has no channel data to point at
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* samples = block.getChannelPointer ((size_t) c);
        auto* track = thresholdTrack[c].data();

        for (int i = 0; i < n; ++i)
        {
            float threshold;

            if (autoThresholdOn.load (relaxed) != 0)
            {
                const auto level = sampleLevelDb (samples[i]);
                auto offset = autoThresholdOffsetDb[c].load (relaxed);
                offset = level >= offset ? level : std::max (offset - autoDecay, -50.0f);
                autoThresholdOffsetDb[c].store (offset, relaxed);
                threshold = offset + thresholdDb.load (relaxed);
            }
            else
            {
                threshold = thresholdDb.load (relaxed);
            }

            track[i] = threshold;

            auto smoothed = smoothedThresholdDb[c].load (relaxed);
            smoothed += (threshold - smoothed) * thresholdSmoothing.load (relaxed);
            smoothedThresholdDb[c].store (smoothed, relaxed);
        }
    }
}

void LimiterEngine::clip (juce::dsp::AudioBlock<float>& block, int n) noexcept
{
    if (n <= 0) // an empty block has no channel data to point at
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = block.getChannelPointer ((size_t) c);
        const auto* track = thresholdTrack[c].data();

        // The threshold rarely changes from sample to sample: reuse its scale while it holds.
        auto scaledThreshold = std::numeric_limits<float>::quiet_NaN();
        auto scale = 1.0f;

        for (int i = 0; i < n; ++i)
        {
            if (! (track[i] == scaledThreshold))
            {
                scaledThreshold = track[i];
                scale = std::exp (scaledThreshold * -dbToNepers);
            }

            // Scale so that the effective threshold maps to 1.0, look up, scale back.
            const auto value = lookupSoftClip (softClipTable.data(), samples[i] * 2000.0f * scale + 4000.0f);
            samples[i] = value / scale;
        }
    }
}

void LimiterEngine::updateTracker (MakeupGainTracker& tracker, int n) noexcept
{
    for (size_t c = 0; c < (size_t) numChannels; ++c)
        tracker.levelAfterDb[c] += tracker.makeupDb[c];

    tracker.updateGain (n, 1);
}
