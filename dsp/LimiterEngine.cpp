#include "LimiterEngine.h"

#include "Levels.h"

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
std::unique_ptr<HalfBandOversampler> makeOversampler (int numChannels)
{
    return std::make_unique<HalfBandOversampler> (numChannels, 0.05f, -90.0f, 0.06f, -75.0f);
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

    static_assert (lookaheadRingSize > maxLookaheadSamples && (lookaheadRingSize & (lookaheadRingSize - 1)) == 0);

    for (auto& ring : lookaheadRing)
        ring.assign ((size_t) lookaheadRingSize, 0.0f);

    lookaheadWriteIndex = 0;
}

void LimiterEngine::buildOversampler()
{
    oversampler.reset();
    oversamplingLatency.store (0.0f, relaxed);

    if (oversamplingOrder.load (relaxed) == 1)
    {
        oversampler = makeOversampler (numChannels);
        oversampler->initProcessing (blockSize);
        oversamplingLatency.store (oversampler->getLatencyInSamples(), relaxed);
    }

    oversamplerChannels = numChannels;
    oversamplerBlockSize = blockSize;
}

float LimiterEngine::oversamplerLatency()
{
    static const auto latency = makeOversampler (1)->getLatencyInSamples();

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

void LimiterEngine::lookupSoftClip (const std::atomic<float>* table, float* positions, int numPositions) noexcept
{
    int i = 0;

#if JUCE_USE_SIMD && JUCE_INTEL
    // Four positions at a time, each lane doing what the single lookup does: the truncation
    // rebuilt from the integer conversion (exact below 2^23, where it also keeps the sign of a
    // zero; larger values and NaN are already whole), the same limits on the index (max and min
    // take the bound for NaN), the same interpolation.
    const auto signBit = _mm_set1_ps (-0.0f);
    const auto exactLimit = _mm_set1_ps (8388608.0f);
    const auto infinity = _mm_set1_ps (std::numeric_limits<float>::infinity());
    const auto lowestIndex = _mm_setzero_ps();
    const auto highestIndex = _mm_set1_ps (7999.0f);

    for (; i + 4 <= numPositions; i += 4)
    {
        const auto position = _mm_loadu_ps (positions + i);
        const auto magnitude = _mm_andnot_ps (signBit, position);
        const auto small = _mm_cmplt_ps (magnitude, exactLimit);
        const auto truncated = _mm_or_ps (_mm_cvtepi32_ps (_mm_cvttps_epi32 (_mm_and_ps (small, position))), _mm_and_ps (signBit, position));
        const auto whole = _mm_or_ps (_mm_and_ps (small, truncated), _mm_andnot_ps (small, position));
        const auto index = _mm_cvttps_epi32 (_mm_min_ps (_mm_max_ps (whole, lowestIndex), highestIndex));
        const auto fraction = _mm_andnot_ps (_mm_cmpeq_ps (magnitude, infinity), _mm_sub_ps (position, whole));

        const auto index0 = _mm_cvtsi128_si32 (index);
        const auto index1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (index, 0x55));
        const auto index2 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (index, 0xaa));
        const auto index3 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (index, 0xff));

        const auto low = _mm_setr_ps (table[index0].load (relaxed), table[index1].load (relaxed), table[index2].load (relaxed), table[index3].load (relaxed));
        const auto high = _mm_setr_ps (table[index0 + 1].load (relaxed), table[index1 + 1].load (relaxed), table[index2 + 1].load (relaxed), table[index3 + 1].load (relaxed));
        _mm_storeu_ps (positions + i, _mm_add_ps (low, _mm_mul_ps (_mm_sub_ps (high, low), fraction)));
    }
#endif

    for (; i < numPositions; ++i)
        positions[i] = lookupSoftClip (table, positions[i]);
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

    // In place: every stage reads the block before it writes it, as it did on a copy.
    juce::dsp::AudioBlock<float> baseBlock (buffer);
    const auto factor = oversamplingFactor.load (relaxed);
    // An empty block has nothing to filter; JUCE's oversampler is not meant to see one.
    const auto oversampling = oversamplingOrder.load (relaxed) > 0 && oversampler != nullptr && numSamples > 0;

    auto block = oversampling ? oversampler->processSamplesUp (baseBlock) : baseBlock;
    const auto n = oversampling ? (int) ((float) numSamples * (float) factor) : numSamples;
    const auto divisor = oversampling ? (float) factor : 1.0f;
    const auto peakDecay = peakDecayPerSample.load (relaxed) / divisor;
    const auto autoDecay = autoThresholdDecayPerSample.load (relaxed) / divisor;
    const auto delay = (float) lookaheadSamples.load (relaxed) * divisor;

    const auto compressing = compressorOn.load (relaxed) != 0;
    const auto clipping = clipperOn.load (relaxed) != 0;

    if (compressing)
    {
        compTracker.measureBefore (block);
        compress (block, n, peakDecay, autoDecay, delay);

        // The compressor's output is the clipper's input: both trackers measure it in one pass.
        if (clipping)
            MakeupGainTracker::measureAfterAndBefore (compTracker, clipTracker, block);
        else
            compTracker.measureAfter (block);

        updateTracker (compTracker, n);
    }
    else
    {
        trackThreshold (block, n, autoDecay);
    }

    if (clipping)
    {
        if (! compressing)
            clipTracker.measureBefore (block);

        clip (block, n);
        clipTracker.measureAfter (block);
        updateTracker (clipTracker, n);
    }

    if (oversampling)
        oversampler->processSamplesDown (baseBlock);
}

void LimiterEngine::compress (juce::dsp::AudioBlock<float>& block, int n, float peakDecay, float autoDecay, float delay) noexcept
{
    if (n <= 0) // an empty block has no channel data to point at
        return;

    // The delay as JUCE's DelayLine took it, limited to its longest and rounded down.
    const auto delaySamples = (int) std::floor (juce::jlimit (0.0f, (float) maxLookaheadSamples, delay));
    constexpr auto ringMask = lookaheadRingSize - 1;

    // Settings are taken once per block: a change made meanwhile applies from the next one.
    const auto autoOn = autoThresholdOn.load (relaxed) != 0;
    const auto userThresholdDb = thresholdDb.load (relaxed);
    const auto smoothing = thresholdSmoothing.load (relaxed);
    const auto knee = kneeDb.load (relaxed);
    const auto halfKnee = halfKneeDb.load (relaxed);
    const auto attack = attackCoeff.load (relaxed);
    const auto release = releaseCoeff.load (relaxed);

    // A sample whose level lies at or below the peak cannot raise it, and the peak only decays.
    // While the peak stays at or above quietFloorDb, a magnitude up to quietMagnitude has such
    // a level (levels::magnitudeAtMost checks it with the same log10), so its log10 is skipped.
    constexpr auto quietMarginDb = 0.5f;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = block.getChannelPointer ((size_t) c);
        auto* track = thresholdTrack[c].data();
        auto* ring = lookaheadRing[c].data();

        auto peak = peakLevelDb[c];
        auto offset = autoThresholdOffsetDb[c].load (relaxed);
        auto smoothed = smoothedThresholdDb[c].load (relaxed);
        auto reduction = gainReductionDb[c];
        auto quietFloorDb = std::numeric_limits<float>::infinity();
        auto quietMagnitude = -1.0f;
        auto gainExponent = std::numeric_limits<float>::quiet_NaN();
        auto gain = 1.0f;

        for (int i = 0; i < n; ++i)
        {
            const auto x = samples[i];

            if (std::abs (x) <= quietMagnitude && peak >= quietFloorDb)
            {
                peak = std::max (peak - peakDecay, -200.0f);
            }
            else
            {
                const auto level = sampleLevelDb (x);
                peak = level > peak ? level : std::max (peak - peakDecay, -200.0f);

                if (! (peak >= quietFloorDb && peak <= quietFloorDb + 6.0f * quietMarginDb))
                {
                    quietFloorDb = peak - quietMarginDb;
                    quietMagnitude = levels::magnitudeAtMost (quietFloorDb);
                }
            }

            offset = peak >= offset ? peak : std::max (offset - autoDecay, -50.0f);

            const auto threshold = (autoOn ? offset : 0.0f) + userThresholdDb;
            track[i] = threshold;

            smoothed += (threshold - smoothed) * smoothing;

            // Soft knee, unlimited ratio.
            const auto over = peak - threshold;
            float target;

            if (over < -halfKnee)
                target = 0.0f;
            else if (over > halfKnee)
                target = over;
            else
                target = (over + halfKnee) * (over + halfKnee) / (knee + knee);

            const auto coeff = target > reduction ? attack : release;
            reduction += (target - reduction) * coeff;

            // Equal exponents give equal gains: the exp is taken again only when it changes.
            const auto exponent = -reduction * dbToNepers;

            JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wfloat-equal")
            if (! (exponent == gainExponent))
            {
                gainExponent = exponent;
                gain = std::exp (exponent);
            }
            JUCE_END_IGNORE_WARNINGS_GCC_LIKE

            // The gain comes from the undelayed sample and lands on the delayed one.
            const auto writeIndex = lookaheadWriteIndex + i;
            ring[writeIndex & ringMask] = x;
            const auto delayed = ring[(writeIndex + lookaheadRingSize - delaySamples) & ringMask];
            samples[i] = delayed * gain;
        }

        peakLevelDb[c] = peak;
        autoThresholdOffsetDb[c].store (offset, relaxed);
        smoothedThresholdDb[c].store (smoothed, relaxed);
        gainReductionDb[c] = reduction;
    }

    lookaheadWriteIndex = (lookaheadWriteIndex + n) & ringMask;
}

void LimiterEngine::trackThreshold (juce::dsp::AudioBlock<float>& block, int n, float autoDecay) noexcept
{
    if (n <= 0) // an empty block has no channel data to point at
        return;

    // Settings are taken once per block: a change made meanwhile applies from the next one.
    const auto autoOn = autoThresholdOn.load (relaxed) != 0;
    const auto userThresholdDb = thresholdDb.load (relaxed);
    const auto smoothing = thresholdSmoothing.load (relaxed);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* samples = block.getChannelPointer ((size_t) c);
        auto* track = thresholdTrack[c].data();
        auto offset = autoThresholdOffsetDb[c].load (relaxed);
        auto smoothed = smoothedThresholdDb[c].load (relaxed);

        for (int i = 0; i < n; ++i)
        {
            float threshold;

            if (autoOn)
            {
                const auto level = sampleLevelDb (samples[i]);
                offset = level >= offset ? level : std::max (offset - autoDecay, -50.0f);
                threshold = offset + userThresholdDb;
            }
            else
            {
                threshold = userThresholdDb;
            }

            track[i] = threshold;
            smoothed += (threshold - smoothed) * smoothing;
        }

        autoThresholdOffsetDb[c].store (offset, relaxed);
        smoothedThresholdDb[c].store (smoothed, relaxed);
    }
}

void LimiterEngine::clip (juce::dsp::AudioBlock<float>& block, int n) noexcept
{
    if (n <= 0) // an empty block has no channel data to point at
        return;

    const auto* table = softClipTable.data();

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = block.getChannelPointer ((size_t) c);
        const auto* track = thresholdTrack[c].data();

        // The threshold rarely changes from sample to sample: reuse its scale while it holds,
        // and clip the stretch it holds for as one.
        for (int start = 0; start < n;)
        {
            const auto scaledThreshold = track[start];
            const auto scale = std::exp (scaledThreshold * -dbToNepers);
            auto end = start + 1;

            // Exact on purpose: any other value needs its own scale.
            JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wfloat-equal")
            while (end < n && track[end] == scaledThreshold)
                ++end;
            JUCE_END_IGNORE_WARNINGS_GCC_LIKE

            // Scale so that the effective threshold maps to 1.0, look up, scale back: the
            // positions go through a small buffer of their own, in pieces.
            constexpr int pieceLength = 64;
            float positions[pieceLength];

            for (int piece = start; piece < end; piece += pieceLength)
            {
                const auto length = std::min (pieceLength, end - piece);

                for (int i = 0; i < length; ++i)
                    positions[i] = samples[piece + i] * 2000.0f * scale + 4000.0f;

                lookupSoftClip (table, positions, length);

                for (int i = 0; i < length; ++i)
                    samples[piece + i] = positions[i] / scale;
            }

            start = end;
        }
    }
}

void LimiterEngine::updateTracker (MakeupGainTracker& tracker, int n) noexcept
{
    for (size_t c = 0; c < (size_t) numChannels; ++c)
        tracker.levelAfterDb[c] += tracker.makeupDb[c];

    tracker.updateGain (n, 1);
}
