/*
 * Holds the state of one make-up follower: two RMS meters, the levels they last gave and the gain
 * derived from them. The level vectors are public because the engine adds the make-up to
 * levelAfterDb between measuring and updating.
 */
#pragma once

#include "PlainRmsMeter.h"

#include <vector>

namespace reference
{
/** The make-up gain follower of one engine stage, written out as plainly as it reads. */
class PlainMakeupTracker final
{
public:
    void prepare (int numChannels,
                  double sampleRate,
                  int blockSize,
                  float smoothingSeconds,
                  float maxMakeupDb,
                  float minMakeupDb,
                  float maxRateDbPerSecond);
    void measureBefore (const juce::dsp::AudioBlock<float>& block);
    void measureAfter (const juce::dsp::AudioBlock<float>& block);
    // numSamples / divisor is the time step in samples at the prepared rate; zero or negative
    // values leave the gain alone.
    void updateGain (int numSamples, int divisor);

    std::vector<float> makeupDb { 0.0f };
    std::vector<float> previousMakeupDb { 0.0f };
    std::vector<float> levelBeforeDb { 0.0f };
    std::vector<float> levelAfterDb { 0.0f };
    int numChannels = 2;
    int blockSize = 4096;
    int prepared = 0;
    float sampleRate = 44100.0f;
    float smoothingCoeff = 0.0f;
    float maxRateDbPerSecond = 0.0f;
    float maxMakeupDb = 0.0f;
    float minMakeupDb = 0.0f;
    PlainRmsMeter beforeMeter;
    PlainRmsMeter afterMeter;
    int needsPrepare = 1;
};
} // namespace reference
