/*
 * Steers a make-up gain per channel so that the level after a stage, make-up included, approaches
 * the level before it. For each block the caller runs measureBefore, measureAfter, adds makeupDb
 * to levelAfterDb, and then calls updateGain; without that addition the gap would never close.
 * Until prepare has run, these calls do nothing.
 */
#include "PlainMakeupTracker.h"

#include <cmath>

namespace reference
{
namespace
{
    /** The rational tanh approximation, term by term. */
    float rationalTanh (float y)
    {
        // Close to tanh up to about |y| = 5, where it reaches 1; further out it grows roughly as y
        // / 28.
        const auto y2 = y * y;
        const auto numerator = y * (135135.0f + y2 * (17325.0f + y2 * (378.0f + y2)));
        const auto denominator = 135135.0f + y2 * (62370.0f + y2 * (3150.0f + 28.0f * y2));
        return numerator / denominator;
    }
} // namespace

void PlainMakeupTracker::prepare (int newNumChannels,
                                  double newSampleRate,
                                  int newBlockSize,
                                  float smoothingSeconds,
                                  float newMaxMakeupDb,
                                  float newMinMakeupDb,
                                  float newMaxRateDbPerSecond)
{
    if (newNumChannels != numChannels || (double) sampleRate != newSampleRate || newBlockSize != blockSize)
        needsPrepare = 1;

    const auto oldNumChannels = numChannels;
    numChannels = newNumChannels;
    sampleRate = (float) newSampleRate;
    blockSize = newBlockSize;

    smoothingCoeff = 1.0f - std::exp (-1.0f / (smoothingSeconds * sampleRate));

    maxRateDbPerSecond = newMaxRateDbPerSecond;
    maxMakeupDb = newMaxMakeupDb;
    minMakeupDb = newMinMakeupDb;

    // The limits and the smoothing above take effect even when nothing else changed; returning
    // here keeps the meters' history.
    if (prepared != 0 && needsPrepare == 0)
        return;

    // A new rate or block size restarts the meters but keeps the make-up; only a new channel count
    // resets it.
    if (prepared == 0 || numChannels != oldNumChannels)
    {
        levelBeforeDb.assign ((size_t) numChannels, -200.0f);
        levelAfterDb.assign ((size_t) numChannels, -200.0f);
        makeupDb.assign ((size_t) numChannels, 0.0f);
        previousMakeupDb.assign ((size_t) numChannels, 0.0f);
    }

    beforeMeter.prepare (numChannels, (double) sampleRate);
    afterMeter.prepare (numChannels, (double) sampleRate);

    needsPrepare = 0;
    prepared = 1;
}

void PlainMakeupTracker::measureBefore (const juce::dsp::AudioBlock<float>& block)
{
    if (prepared == 0)
        return;

    beforeMeter.process (block);

    for (int c = 0; c < numChannels; ++c)
        levelBeforeDb[(size_t) c] = beforeMeter.getLevel (c);
}

void PlainMakeupTracker::measureAfter (const juce::dsp::AudioBlock<float>& block)
{
    if (prepared == 0)
        return;

    afterMeter.process (block);

    for (int c = 0; c < numChannels; ++c)
        levelAfterDb[(size_t) c] = afterMeter.getLevel (c);
}

void PlainMakeupTracker::updateGain (int numSamples, int divisor)
{
    // Production leaves the make-up alone over an empty block (no time has passed).
    if (prepared == 0 || numSamples <= 0 || divisor <= 0)
        return;

    // Updates per second: blocks of 480 at 48 kHz give 100, so a rate of 0.2 dB per second allows
    // about 0.002 dB per update.
    const auto updateRate = sampleRate * (float) divisor / (float) numSamples;
    const auto blockFactor = (float) numSamples * smoothingCoeff / (float) divisor;

    for (size_t c = 0; c < (size_t) numChannels; ++c)
    {
        previousMakeupDb[c] = makeupDb[c];

        const auto gap = levelBeforeDb[c] - levelAfterDb[c];
        auto step = gap * blockFactor;

        // Below -120 dB the make-up may move towards 0 dB but not further away from it, so silence
        // does not drive it up.
        if (levelBeforeDb[c] < -120.0f && previousMakeupDb[c] * step > 0.0f)
            step = 0.0f;

        auto stepLimit = maxRateDbPerSecond / updateRate;

        if (std::abs (gap) > 1.5f)
            stepLimit = stepLimit * 5.0f;

        // maxRateDbPerSecond has to be above zero, as stepLimit is a divisor. With the numbers
        // above, 3 s of smoothing and a gap of 1 dB, step is 0.0033 and delta about 0.0019 dB.
        const auto delta = stepLimit * rationalTanh (step / stepLimit);
        makeupDb[c] = makeupDb[c] + delta;

        if (makeupDb[c] < minMakeupDb || std::isnan (makeupDb[c]))
            makeupDb[c] = minMakeupDb;
        else if (makeupDb[c] > maxMakeupDb)
            makeupDb[c] = maxMakeupDb;
    }
}
} // namespace reference
