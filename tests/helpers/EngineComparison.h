/*
 * Compares two engines by reading their members directly and passing each pair of values to
 * bitcomparison::sameBits. sameSettings covers the derived settings and the clip table, sameState
 * the values that change per channel; neither modifies an engine. Both return at the first
 * mismatch, so the message names one field even if several differ. Because bits are compared, 0.0
 * and -0.0 count as different while identical NaNs count as equal. The members are read one after
 * another, so no other thread may be changing them meanwhile.
 */
#pragma once

#include "LimiterEngine.h"
#include "helpers/BitComparison.h"
#include "reference/PlainEngine.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

/** Field-by-field, bit-for-bit comparisons of the production engine with the plain one. */
namespace enginecomparison
{
// Lets atomic members stand in the same table as plain float members.
inline float valueOf (const std::atomic<float>& value)
{
    return value.load();
}

/** The values that the set-up derives, and the clip table. */
inline ::testing::AssertionResult sameSettings (const LimiterEngine& production, const reference::PlainEngine& plain)
{
    // Integers and switches are converted to float so that one table serves all types. The
    // conversion is exact for integers up to 2^24, so two different small counts cannot compare
    // equal. A new setting needs its own row here, or a difference in it goes unnoticed.
    const std::pair<const char*, std::pair<float, float>> values[] = {
        { "lookaheadSamples", { (float) production.lookaheadSamples.load(), (float) plain.lookaheadSamples } },
        { "attackCoeff", { production.attackCoeff.load(), plain.attackCoeff } },
        { "releaseCoeff", { production.releaseCoeff.load(), plain.releaseCoeff } },
        { "releaseMs", { production.releaseMs.load(), plain.releaseMs } },
        { "thresholdSmoothing", { production.thresholdSmoothing.load(), plain.thresholdSmoothing } },
        { "oversamplingLatency", { production.oversamplingLatency.load(), plain.oversamplingLatency } },
        { "oversamplingFactor", { (float) production.oversamplingFactor.load(), (float) plain.oversamplingFactor } },
        { "peakDecayPerSample", { production.peakDecayPerSample.load(), plain.peakDecayPerSample } },
        { "autoThresholdDecayPerSample", { production.autoThresholdDecayPerSample.load(), plain.autoThresholdDecayPerSample } },
        { "kneeDb", { production.kneeDb.load(), plain.kneeDb } },
        { "thresholdDb", { production.thresholdDb.load(), plain.thresholdDb } },
        { "attackFactor", { production.attackFactor.load(), plain.attackFactor } },
        { "lookaheadMs", { production.lookaheadMs.load(), plain.lookaheadMs } },
        { "compressorOn", { (float) production.compressorOn.load(), (float) plain.compressorOn } },
        { "clipperOn", { (float) production.clipperOn.load(), (float) plain.clipperOn } },
        { "autoThresholdOn", { (float) production.autoThresholdOn.load(), (float) plain.autoThresholdOn } },
        { "oversamplingOn", { (float) production.oversamplingOn.load(), (float) plain.oversamplingOn } },
        { "halfKneeDb", { production.halfKneeDb.load(), plain.halfKneeDb } },
    };

    // The result is tested inside the if so that the failure, with its message, can be returned as
    // it is.
    for (const auto& [name, pair] : values)
        if (auto result = bitcomparison::sameBits (pair.first, pair.second, name); ! result)
            return result;

    // memcmp needs a contiguous run of plain floats, so the atomic entries are first loaded into a
    // vector. Both tables must hold at least tableSize entries, as that many are compared.
    std::vector<float> table;

    for (const auto& entry : production.softClipTable)
        table.push_back (entry.load());

    return bitcomparison::sameBits (table.data(), plain.softClipTable, LimiterEngine::tableSize, "softClipTable");
}

/** The per-channel detectors, smoothing and trackers. */
inline ::testing::AssertionResult sameState (const LimiterEngine& production, const reference::PlainEngine& plain, int numChannels)
{
    // numChannels must not exceed the channels that either engine's arrays hold, since the index
    // is used unchecked.
    for (int c = 0; c < numChannels; ++c)
    {
        // Appended to each field name, so a failure reads like "peakLevelDb channel 1". The names
        // are therefore std::string here and not literals.
        const auto channel = " channel " + std::to_string (c);
        const std::pair<std::string, std::pair<float, float>> values[] = {
            { "gainReductionDb" + channel, { production.gainReductionDb[c], plain.gainReductionDb[c] } },
            { "peakLevelDb" + channel, { production.peakLevelDb[c], plain.peakLevelDb[c] } },
            { "autoThresholdOffsetDb" + channel, { valueOf (production.autoThresholdOffsetDb[c]), plain.autoThresholdOffsetDb[c] } },
            { "smoothedThresholdDb" + channel, { valueOf (production.smoothedThresholdDb[c]), plain.smoothedThresholdDb[c] } },
            { "compTracker makeupDb" + channel, { production.compTracker.makeupDb[(size_t) c], plain.compTracker.makeupDb[(size_t) c] } },
            { "compTracker levelAfterDb" + channel, { production.compTracker.levelAfterDb[(size_t) c], plain.compTracker.levelAfterDb[(size_t) c] } },
            { "clipTracker makeupDb" + channel, { production.clipTracker.makeupDb[(size_t) c], plain.clipTracker.makeupDb[(size_t) c] } },
            { "clipTracker levelAfterDb" + channel, { production.clipTracker.levelAfterDb[(size_t) c], plain.clipTracker.levelAfterDb[(size_t) c] } },
        };

        for (const auto& [name, pair] : values)
            if (auto result = bitcomparison::sameBits (pair.first, pair.second, name); ! result)
                return result;
    }

    // Also the result for zero channels, where nothing has been compared.
    return ::testing::AssertionSuccess();
}
} // namespace enginecomparison
