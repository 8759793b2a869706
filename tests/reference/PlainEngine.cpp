/*
 * Runs audio through an optional oversampler, a look-ahead compressor and a table-driven clipper,
 * in that order. A long block is cut into pieces of at most blockSize; a pending rebuild or
 * look-ahead request is applied before a piece is touched. The compressor loop, or a shorter loop
 * when the compressor is off, writes one threshold per sample into a track that the clipper then
 * reads. Detector levels, gain reduction and delay lines carry over between blocks. Call prepare
 * before process, since it sizes the track, the delay lines and the make-up trackers; the
 * per-channel arrays hold two channels at most.
 */
#include "PlainEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace reference
{
namespace
{
    // A NaN comes out as 0, because std::max keeps its first argument when the comparison with NaN
    // is false.
    float clampUnit (float value)
    {
        return std::min (1.0f, std::max (0.0f, value));
    }

    /** dB of a sample. Production counts an infinite sample like a NaN one (no level), so that
    +inf cannot latch the detectors. */
    float sampleDb (float x)
    {
        // The floor turns silence into -420 dB instead of minus infinity. The sample has to stay
        // the first argument of std::max: that way a NaN passes through, and a later "greater
        // than" test on the level fails.
        const auto level = 20.0f * std::log10 (std::max (std::abs (x), 1.0e-21f));
        return std::isinf (level) ? std::numeric_limits<float>::quiet_NaN() : level;
    }
} // namespace

PlainEngine::PlainEngine()
{
    // Production fills the table with the default softness at construction.
    setClipSoftness (0.075f);
}

float PlainEngine::softClip (float x, float k)
{
    const auto a = std::abs (x);
    float m;

    if (a <= 1.0f - k)
        m = a;
    else if (a >= 1.0f + k)
        m = 1.0f;
    else
    {
        // Across the knee u runs from 0 to 2; the parabola leaves the straight line with slope 1
        // and meets the ceiling with slope 0. For k = 0.075 and a = 1, u is 1 and m = 0.925 +
        // 0.075 * 0.75 = 0.98125. The test on k avoids a division by zero.
        const auto u = (2.0f * k > 1.0e-11f) ? (a - (1.0f - k)) / k : 1.0f;
        m = (1.0f - k) + k * u * (1.0f - u / 4.0f);
    }

    return x >= 0.0f ? m : -m;
}

void PlainEngine::setClipSoftness (float k)
{
    // Entry i holds the curve at i * 0.0005 - 2, so entry 4000 stands for 0 and the table spans -2
    // to 2.
    for (int i = 0; i < tableSize - 1; ++i)
        softClipTable[i] = softClip ((float) i * 0.0005f - 2.0f, k);

    softClipTable[tableSize - 1] = softClip (2.0f, k);
}

float PlainEngine::lookup (const float* table, float position)
{
    // The literal (int) cast is undefined beyond int's range and for NaN; production limits
    // the index while still a float and takes no fraction of an infinite position.
    const auto whole = std::trunc (position);
    // The index stops at 7999 because the result also reads index + 1. Position 5000.5 gives the
    // midpoint of entries 5000 and 5001. A NaN position fails both tests, reads entry 0 and
    // returns NaN through the fraction.
    int index = 0;

    if (whole >= 7999.0f)
        index = 7999;
    else if (whole > 0.0f)
        index = (int) whole;

    const auto fraction = std::isinf (position) ? 0.0f : position - whole;
    return table[index] + (table[index + 1] - table[index]) * fraction;
}

float PlainEngine::coefficient (float ms) const
{
    if (std::isnan (ms) || ms < 0.01f)
        return 1.0f;

    // One-pole coefficient: the share of the remaining distance covered per sample at the
    // oversampled rate. 10 ms at 48 kHz without oversampling is 480 samples and gives about
    // 0.00208.
    return clampUnit (1.0f - std::exp (-1.0f / (ms * 0.001f * (float) sampleRate * (float) oversamplingFactor)));
}

void PlainEngine::prepare (double newSampleRate, int newNumChannels, int newBlockSize)
{
    sampleRate = newSampleRate;
    numChannels = newNumChannels;
    blockSize = newBlockSize;
    autoThresholdDecayPerSample = 0.5f / (float) sampleRate;

    // Production refits a built oversampler to a new shape here (same design, same latency).
    if (oversampler != nullptr && oversamplingOrder > 0 && (oversamplerChannels != numChannels || oversamplerBlockSize != blockSize))
        buildOversampler();

    // The threshold's 2 ms follow the new rate at every preparation.
    thresholdSmoothing = clampUnit (1.0f - std::exp (-1.0f / ((float) sampleRate * 0.002f * (float) oversamplingFactor)));
    allocateBuffers();
}

void PlainEngine::allocateBuffers()
{
    // processPiece stores one threshold per oversampled sample, so the track needs blockSize times
    // the factor.
    for (int c = 0; c < numChannels; ++c)
        thresholdTrack[c].assign ((size_t) (blockSize * oversamplingFactor), 0.0f);

    // The compressor's make-up stays within 0 to 12 dB, the clipper's within -12 to 12 dB. Both
    // trackers get the oversampled rate because they are fed the oversampled block.
    compTracker.prepare (numChannels, sampleRate * oversamplingFactor, blockSize * oversamplingFactor, 3.0f, 12.0f, 0.0f, 0.2f);
    clipTracker.prepare (numChannels, sampleRate * oversamplingFactor, blockSize * oversamplingFactor, 3.0f, 12.0f, -12.0f, 0.2f);

    for (int c = 0; c < 2; ++c)
    {
        // The extra place lets pushAndPop write the new sample before reading one that is
        // maxLookaheadSamples old.
        delayLine[c].assign ((size_t) maxLookaheadSamples + 1, 0.0f);
        delayWrite[c] = 0;
    }
}

void PlainEngine::buildOversampler()
{
    oversampler.reset();
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> ((size_t) numChannels);
    oversamplingLatency = 0.0f;

    if (oversamplingOrder == 1)
    {
        // This JUCE constructor puts in a placeholder stage that does no oversampling; it has to
        // go before the real one is added.
        oversampler->clearOversamplingStages();
        oversampler->addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, 0.05f, -90.0f, 0.06f, -75.0f);
        oversampler->reset();
        oversampler->initProcessing ((size_t) blockSize);
        oversamplingLatency = oversampler->getLatencyInSamples();
    }

    oversamplerChannels = numChannels;
    oversamplerBlockSize = blockSize;
}

void PlainEngine::updateOversampling()
{
    const auto newOrder = oversamplingOn != 0 ? 1 : 0;

    if (oversamplingReady != 0 && newOrder == oversamplingOrder)
        return;

    // Order and factor come first: buildOversampler reads the one, coefficient and allocateBuffers
    // the other.
    oversamplingOrder = newOrder;
    oversamplingFactor = 1 << newOrder;
    buildOversampler();

    // Counted at the base rate; processPiece multiplies by the factor. 10 ms at 48 kHz is 480 here
    // and 960 samples of delay when oversampled.
    lookaheadSamples = (int) (((float) sampleRate * 0.001f) * lookaheadMs);
    attackCoeff = coefficient (attackFactor * lookaheadMs);
    releaseMs = lookaheadMs * releaseFactor;
    releaseCoeff = coefficient (releaseMs);
    thresholdSmoothing = clampUnit (1.0f - std::exp (-1.0f / ((float) sampleRate * 0.002f * (float) oversamplingFactor)));

    allocateBuffers();
    oversamplingReady = 1;
}

void PlainEngine::setLookahead (float ms)
{
    lookaheadMs = ms;
    lookaheadSamples = (int) (((float) sampleRate * 0.001f) * ms);
    attackCoeff = coefficient (attackFactor * ms);
    releaseMs = ms * releaseFactor;
    releaseCoeff = coefficient (releaseMs);
}

void PlainEngine::requestLookahead (float ms)
{
    lookaheadMs = ms;
    lookaheadPending = 1;
}

void PlainEngine::setRelease (float ms)
{
    // Holds until setLookahead or a rebuild derives releaseMs from the look-ahead time again.
    releaseMs = ms;
    releaseCoeff = coefficient (ms);
}

void PlainEngine::setThreshold (float dB)
{
    thresholdDb = dB;
}

void PlainEngine::setKnee (float dB)
{
    // The lower limit keeps the divisor of the knee formula in processPiece above zero; a NaN also
    // ends up as 0.01.
    kneeDb = dB > 0.01f ? dB : 0.01f;
    halfKneeDb = kneeDb * 0.5f;
}

void PlainEngine::setPeakDecay (float dBPerSecond)
{
    peakDecayPerSample = dBPerSecond / (float) sampleRate;
}

float PlainEngine::pushAndPop (int channel, float x, int delay)
{
    auto& line = delayLine[channel];
    const auto size = (int) line.size();
    auto& write = delayWrite[channel];

    // Writing first makes a delay of 0 return x itself. The delay has to stay within 0 to size -
    // 1; adding size below keeps the modulo from going negative.
    line[(size_t) write] = x;
    const auto read = (write - delay + size) % size;
    write = (write + 1) % size;
    return line[(size_t) read];
}

void PlainEngine::process (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // Production cuts a block longer than announced into pieces of blockSize.
    if (numSamples > blockSize && blockSize > 0)
    {
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto length = std::min (blockSize, numSamples - start);
            // The piece points into the caller's memory, so results land there directly. With
            // blockSize 4096, 10000 samples become 4096, 4096 and 1808.
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            processPiece (piece, length);
        }

        return;
    }

    processPiece (buffer, numSamples);
}

void PlainEngine::processPiece (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // A look-ahead time stored by requestLookahead is turned into samples and coefficients
    // here, after any rebuild (which derives them too).
    const auto lookaheadChanged = lookaheadPending != 0;
    lookaheadPending = 0;

    // Production also builds the oversampler on a first block that finds none built.
    if (rebuildPending != 0 || oversamplingReady == 0)
    {
        rebuildPending = 0;
        updateOversampling();
    }

    if (lookaheadChanged)
        setLookahead (lookaheadMs);

    workBuffer.makeCopyOf (buffer);

    juce::dsp::AudioBlock<float> baseBlock (workBuffer);
    // Without oversampling both blocks refer to workBuffer, so the stages below change it in
    // place. The trackers measure the whole block while the loops run to n, so numSamples has to
    // match the buffer's length.
    juce::dsp::AudioBlock<float> block = baseBlock;
    int n = numSamples;
    auto peakDecay = peakDecayPerSample;
    auto autoDecay = autoThresholdDecayPerSample;
    auto delay = (float) lookaheadSamples;

    // An empty block never reaches JUCE's oversampler.
    const auto oversampling = oversamplingOrder > 0 && oversampler != nullptr && numSamples > 0;

    if (oversampling)
    {
        block = oversampler->processSamplesUp (baseBlock);
        n = (int) ((float) numSamples * (float) oversamplingFactor);
        // At twice the rate a sample lasts half as long: the decays per sample halve and the delay
        // doubles, which keeps dB per second and milliseconds as set.
        peakDecay = peakDecayPerSample / (float) oversamplingFactor;
        autoDecay = autoThresholdDecayPerSample / (float) oversamplingFactor;
        delay = (float) lookaheadSamples * (float) oversamplingFactor;
    }

    if (compressorOn != 0)
    {
        compTracker.measureBefore (block);

        for (int c = 0; c < numChannels; ++c)
        {
            for (int i = 0; i < n; ++i)
            {
                const auto x = block.getSample (c, i);
                const auto L = sampleDb (x);

                // The peak level rises at once and falls in a straight line in dB. A NaN level
                // fails the test and so counts as a fall.
                if (L > peakLevelDb[c])
                    peakLevelDb[c] = L;
                else
                    peakLevelDb[c] = std::max (peakLevelDb[c] - peakDecay, -200.0f);

                const auto P = peakLevelDb[c];

                if (P >= autoThresholdOffsetDb[c])
                    autoThresholdOffsetDb[c] = P;
                else
                    autoThresholdOffsetDb[c] = std::max (autoThresholdOffsetDb[c] - autoDecay, -50.0f);

                const auto A = autoThresholdOffsetDb[c];
                const auto T = (autoThresholdOn != 0 ? A : 0.0f) + thresholdDb;
                thresholdTrack[c][(size_t) i] = T;
                smoothedThresholdDb[c] = smoothedThresholdDb[c] + (T - smoothedThresholdDb[c]) * thresholdSmoothing;

                // With a knee of 4 dB (h = 2), a peak right at the threshold gives 2 * 2 / 8 = 0.5
                // dB of reduction, and one 2 dB above gives 4 * 4 / 8 = 2 dB, where the straight
                // branch takes over without a jump.
                const auto over = P - T;
                const auto h = halfKneeDb;
                float g;

                if (over < -h)
                    g = 0.0f;
                else if (over > h)
                    g = over;
                else
                    g = (over + h) * (over + h) / (kneeDb + kneeDb);

                const auto coeff = g > gainReductionDb[c] ? attackCoeff : releaseCoeff;
                gainReductionDb[c] = gainReductionDb[c] + (g - gainReductionDb[c]) * coeff;

                // The gain follows the undelayed x but is applied to an older sample, so reduction
                // can build up before the peak that caused it comes out.
                const auto y = pushAndPop (c, x, (int) delay);
                block.setSample (c, i, y * std::exp (-gainReductionDb[c] * 0.115129255f));
            }
        }

        compTracker.measureAfter (block);

        // The make-up is not applied to the audio here, only added to the measured level.
        // updateGain then sees the gap that is left: -10 dB before, -14 dB after and 4 dB of
        // make-up give 0, and the make-up rests.
        for (int c = 0; c < numChannels; ++c)
            compTracker.levelAfterDb[(size_t) c] += compTracker.makeupDb[(size_t) c];

        compTracker.updateGain (n, 1);
    }
    else
    {
        // Audio passes this branch unchanged and undelayed; the loop exists to give the clipper
        // its thresholds.
        for (int c = 0; c < numChannels; ++c)
        {
            for (int i = 0; i < n; ++i)
            {
                float T;

                if (autoThresholdOn != 0)
                {
                    const auto L = sampleDb (block.getSample (c, i));

                    if (L >= autoThresholdOffsetDb[c])
                        autoThresholdOffsetDb[c] = L;
                    else
                        autoThresholdOffsetDb[c] = std::max (autoThresholdOffsetDb[c] - autoDecay, -50.0f);

                    T = autoThresholdOffsetDb[c] + thresholdDb;
                }
                else
                {
                    T = thresholdDb;
                }

                thresholdTrack[c][(size_t) i] = T;
                smoothedThresholdDb[c] = smoothedThresholdDb[c] + (T - smoothedThresholdDb[c]) * thresholdSmoothing;
            }
        }
    }

    if (clipperOn != 0)
    {
        clipTracker.measureBefore (block);

        for (int c = 0; c < numChannels; ++c)
        {
            for (int i = 0; i < n; ++i)
            {
                // s is the inverse of the threshold as a linear gain, so the threshold lands on
                // 1.0 of the curve, and dividing by s restores the scale. At 0 dB, s is 1 and a
                // sample of 0.5 reads position 5000.
                const auto s = std::exp (thresholdTrack[c][(size_t) i] * -0.115129255f);
                const auto v = lookup (softClipTable, block.getSample (c, i) * 2000.0f * s + 4000.0f);
                block.setSample (c, i, v / s);
            }
        }

        clipTracker.measureAfter (block);

        for (int c = 0; c < numChannels; ++c)
            clipTracker.levelAfterDb[(size_t) c] += clipTracker.makeupDb[(size_t) c];

        clipTracker.updateGain (n, 1);
    }

    if (oversampling)
        oversampler->processSamplesDown (baseBlock);

    // Both buffers have the same shape, so the copy keeps the destination's memory, which a piece
    // from process relies on.
    buffer.makeCopyOf (workBuffer);
}
} // namespace reference
