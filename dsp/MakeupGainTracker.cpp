/*
 * Runs a feedback loop around a stage: two meters supply the levels on either side, and updateGain
 * adds part of the remaining gap to makeupDb. The other methods do nothing until prepare has run.
 * For each update both sides are measured, the owner adds makeupDb to levelAfterDb, and updateGain
 * follows; measuring again overwrites that sum.
 */
#include "MakeupGainTracker.h"

#include <cmath>

void MakeupGainTracker::prepare (int newNumChannels,
                                 double newSampleRate,
                                 int newBlockSize,
                                 float smoothingSeconds,
                                 float newMaxMakeupDb,
                                 float newMinMakeupDb,
                                 float newMaxRateDbPerSecond)
{
    // A rate that a float cannot hold exactly always counts as changed.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wfloat-equal")
    if (newNumChannels != numChannels || (double) sampleRate != newSampleRate || newBlockSize != blockSize)
        needsPrepare = 1;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    const auto oldNumChannels = numChannels;
    numChannels = newNumChannels;
    sampleRate = (float) newSampleRate;
    blockSize = newBlockSize;

    // Share of the gap closed per sample: 0.5 s at 48000 Hz gives 1 - exp (-1 / 24000), about
    // 0.0000417.
    smoothingCoeff = 1.0f - std::exp (-1.0f / (smoothingSeconds * sampleRate));

    maxRateDbPerSecond = newMaxRateDbPerSecond;
    maxMakeupDb = newMaxMakeupDb;
    minMakeupDb = newMinMakeupDb;

    // Smoothing and limits are already stored here, so they can change without restarting the
    // meters.
    if (prepared != 0 && needsPrepare == 0)
        return;

    // A new rate or block size alone restarts the meters but keeps the make-up, so the gain does
    // not jump back to 0 dB.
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

void MakeupGainTracker::measureBefore (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (prepared == 0)
        return;

    beforeMeter.process (block);

    beforeMeter.getLevels (levelBeforeDb.data());
}

void MakeupGainTracker::measureAfter (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (prepared == 0)
        return;

    afterMeter.process (block);

    afterMeter.getLevels (levelAfterDb.data());
}

void MakeupGainTracker::measureAfterAndBefore (MakeupGainTracker& finished, MakeupGainTracker& next, const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (finished.prepared == 0 || next.prepared == 0)
    {
        finished.measureAfter (block);
        next.measureBefore (block);
        return;
    }

    RmsMeter::processTogether (finished.afterMeter, next.beforeMeter, block);
    finished.afterMeter.getLevels (finished.levelAfterDb.data());
    next.beforeMeter.getLevels (next.levelBeforeDb.data());
}

void MakeupGainTracker::updateGain (int numSamples, int divisor) noexcept
{
    // An empty block covers no time: the rate would be infinite and the step undefined.
    if (prepared == 0 || numSamples <= 0 || divisor <= 0)
        return;

    const auto updateRate = sampleRate * (float) divisor / (float) numSamples;
    const auto blockFactor = (float) numSamples * smoothingCoeff / (float) divisor;

    for (size_t c = 0; c < (size_t) numChannels; ++c)
    {
        previousMakeupDb[c] = makeupDb[c];

        // With -20 dB in, -26 dB out and 4 dB of make-up added to the output level, the gap is 2
        // dB.
        const auto gap = levelBeforeDb[c] - levelAfterDb[c];
        auto step = gap * blockFactor;

        // Near silence the make-up may move toward 0 dB but never away from it.
        if (levelBeforeDb[c] < -120.0f && previousMakeupDb[c] * step > 0.0f)
            step = 0.0f;

        // At 48000 Hz, 480 samples with divisor 1 make 100 updates a second, so 10 dB/s allows 0.1
        // dB per update, or 0.5 dB for a gap above 1.5 dB.
        auto stepLimit = maxRateDbPerSecond / updateRate;

        if (std::abs (gap) > 1.5f)
            stepLimit *= 5.0f;

        // Against a limit of 0.1 dB, a step of 0.01 passes almost whole and a step of 0.1 shrinks
        // to about 0.076.
        const auto delta = stepLimit * juce::dsp::FastMathApproximations::tanh (step / stepLimit);
        makeupDb[c] += delta;

        // NaN fails both comparisons and would otherwise stay in the running sum for good.
        if (makeupDb[c] < minMakeupDb || std::isnan (makeupDb[c]))
            makeupDb[c] = minMakeupDb;
        else if (makeupDb[c] > maxMakeupDb)
            makeupDb[c] = maxMakeupDb;
    }
}
