/*
 * Measures the loudness of roughly the last three seconds of audio. process and processTogether
 * hand each channel to weigh, which filters it through a high-pass and a high shelf and adds the
 * squared result to a ring of short energy bins. The getLoudness functions sum that ring per
 * channel, turn the sums into mean squares, join them with channel weights and convert to dB. One
 * ring position per meter, binIndex with binSampleCount, serves all its channels and carries over
 * between blocks. The Together variants run meters standing at the same position in one pass.
 * prepare has to come first.
 */
#include "LoudnessMeter.h"

#include "EnergyBins.h"

#include <algorithm>
#include <cmath>

void LoudnessMeter::prepare (int newNumChannels, double newSampleRate, int blockSize)
{
    // The filters run in place on each sample: no block-sized buffer to keep.
    juce::ignoreUnused (blockSize);

    numChannels = newNumChannels;
    sampleRate = newSampleRate;
    // 600 bins of about 5 ms make a ring of about 3 s. The cast comes before the division, so the
    // bin length is a whole number: 44100 / 200 gives 220 samples, and 600 x 220 samples last 2.99
    // s.
    numBins = 600;
    // Rates below 200 Hz would give empty bins; a bin holds at least one sample.
    binLength = std::max (1, (int) sampleRate / 200);

    // Bins not yet reached count as silence. addChannel divides by the full window from the start,
    // so for a steady signal the reading climbs until the ring has gone round once.
    binEnergy.setSize (numChannels, numBins);
    binEnergy.clear();
    binSampleCount = 0;
    binIndex = 0;

    // Both filters are designed for the current rate, so a new rate needs a new prepare. The
    // shelf's gain factor of 1.585 raises the range above 1500 Hz by about 4 dB.
    highPass = juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderHighPass (sampleRate, 60.0f);
    highShelf = juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (sampleRate, 1500.0f, 0.707f, 1.585f);
    // weigh reads the raw coefficients at fixed positions, three for the first filter and five for
    // the second, and relies on these orders.
    jassert (highPass.getFilterOrder() == 1 && highShelf.getFilterOrder() == 2);

    // Fresh states keep the tail of earlier audio out of the new measurement. Lanes hold pointers
    // into these vectors, so none may be kept across prepare.
    highPassState.assign ((size_t) numChannels, {});
    highShelfState.assign ((size_t) numChannels, {});

    ready = 1;
}

// Runs one block for a group of channels that share a ring position. index and count come in as
// that position and go out as the new one, so a caller with several groups passes each a fresh
// copy. With a bin length of 220 and count 0, a block of 512 samples closes two bins and leaves
// count at 72.
template <size_t lanes>
void LoudnessMeter::weigh (const Lane (&lane)[lanes], int numSamples, int& index, int& count, int binLength, int numBins) noexcept
{
    // Per channel and sample these are the operations of JUCE's first- and second-order
    // IIR::Filter (transposed direct form II, the same products and sums in the same order),
    // then the square summed into the bin. Channels run side by side only so that their
    // recursions overlap in time; each keeps its own order. JUCE snaps the states to zero at
    // the end of each block, and so does this.
    FilterState high[lanes];
    FilterState shelf[lanes];
    float bin[lanes];

    for (size_t l = 0; l < lanes; ++l)
    {
        high[l] = *lane[l].high;
        shelf[l] = *lane[l].shelf;
        // The slot at index holds the partial sum the previous call left there, so a bin can span
        // blocks of any size.
        bin[l] = lane[l].energy[index];
    }

    // Filters one sample of one lane. The order matters: each output uses the states from the
    // previous sample, and the shelf's first state takes in the second before the second is
    // overwritten.
    const auto step = [&] (size_t l, int i)
    {
        const auto* hp = lane[l].hp; // b0, b1, a1
        const auto* hs = lane[l].hs; // b0, b1, b2, a1, a2
        const auto input = lane[l].samples[i];
        const auto highPassed = input * hp[0] + high[l].first;
        high[l].first = (input * hp[1]) - (highPassed * hp[2]);

        const auto weighted = (highPassed * hs[0]) + shelf[l].first;
        shelf[l].first = (highPassed * hs[1]) - (weighted * hs[3]) + shelf[l].second;
        shelf[l].second = (highPassed * hs[2]) - (weighted * hs[4]);

        bin[l] += weighted * weighted;
    };

    // Stores the finished sums and moves all lanes on together. After bin 599 the index returns to
    // 0, so the oldest bin is the next to be replaced. Its old value stays in the ring until that
    // bin is closed or the block ends.
    const auto closeBin = [&]
    {
        for (size_t l = 0; l < lanes; ++l)
        {
            lane[l].energy[index] = bin[l];
            bin[l] = 0.0f;
        }

        if (++index >= numBins)
            index = 0;

        count = 0;
    };

    int i = 0;

#if JUCE_USE_SIMD && JUCE_INTEL
    // Groups of one or two lanes skip this at compile time and use the plain loop further down.
    if constexpr (lanes >= 4)
    {
        // The first four channels in one register, each lane with its own coefficients and
        // state; any further ones alongside, one at a time.
        const auto coefficient = [&lane] (bool shelfFilter, int k)
        { return _mm_setr_ps ((shelfFilter ? lane[0].hs : lane[0].hp)[k], (shelfFilter ? lane[1].hs : lane[1].hp)[k], (shelfFilter ? lane[2].hs : lane[2].hp)[k], (shelfFilter ? lane[3].hs : lane[3].hp)[k]); };
        const auto hp0 = coefficient (false, 0), hp1 = coefficient (false, 1), hp2 = coefficient (false, 2);
        const auto hs0 = coefficient (true, 0), hs1 = coefficient (true, 1), hs2 = coefficient (true, 2), hs3 = coefficient (true, 3), hs4 = coefficient (true, 4);

        auto highFirst = _mm_setr_ps (high[0].first, high[1].first, high[2].first, high[3].first);
        auto shelfFirst = _mm_setr_ps (shelf[0].first, shelf[1].first, shelf[2].first, shelf[3].first);
        auto shelfSecond = _mm_setr_ps (shelf[0].second, shelf[1].second, shelf[2].second, shelf[3].second);
        auto bins = _mm_setr_ps (bin[0], bin[1], bin[2], bin[3]);

        // The aligned store needs a 16-byte boundary, which the target arrays need not have, hence
        // the detour through a local array.
        const auto spill = [] (__m128 values, float* to)
        {
            alignas (16) float lanesOut[4];
            _mm_store_ps (lanesOut, values);
            std::copy (lanesOut, lanesOut + 4, to);
        };

        for (; i < numSamples; ++i)
        {
            const auto input = _mm_setr_ps (lane[0].samples[i], lane[1].samples[i], lane[2].samples[i], lane[3].samples[i]);
            const auto highPassed = _mm_add_ps (_mm_mul_ps (input, hp0), highFirst);
            highFirst = _mm_sub_ps (_mm_mul_ps (input, hp1), _mm_mul_ps (highPassed, hp2));

            const auto weighted = _mm_add_ps (_mm_mul_ps (highPassed, hs0), shelfFirst);
            shelfFirst = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (highPassed, hs1), _mm_mul_ps (weighted, hs3)), shelfSecond);
            shelfSecond = _mm_sub_ps (_mm_mul_ps (highPassed, hs2), _mm_mul_ps (weighted, hs4));

            bins = _mm_add_ps (bins, _mm_mul_ps (weighted, weighted));

            for (size_t l = 4; l < lanes; ++l)
                step (l, i);

            if (++count >= binLength)
            {
                // closeBin reads the sums from the array, so the register has to be written out
                // first. It clears only the array, so the register is zeroed separately
                // afterwards.
                spill (bins, bin);
                closeBin();
                bins = _mm_setzero_ps();
            }
        }

        // The closing loop takes sums and states from the arrays, so the registers go back there.
        // Lanes from the fifth on already live in the arrays and are not touched.
        float values[4];
        spill (bins, bin);
        spill (highFirst, values);

        for (size_t l = 0; l < 4; ++l)
            high[l].first = values[l];

        spill (shelfFirst, values);

        for (size_t l = 0; l < 4; ++l)
            shelf[l].first = values[l];

        spill (shelfSecond, values);

        for (size_t l = 0; l < 4; ++l)
            shelf[l].second = values[l];
    }
#endif

    // After the vector loop i equals numSamples and nothing is left to do here; otherwise this
    // loop handles the whole block.
    for (; i < numSamples; ++i)
    {
        for (size_t l = 0; l < lanes; ++l)
            step (l, i);

        if (++count >= binLength)
            closeBin();
    }

    for (size_t l = 0; l < lanes; ++l)
    {
        // Saves the unfinished bin for the next call. If a bin closed on the last sample, this
        // writes zero and so clears the oldest bin before it is filled again.
        lane[l].energy[index] = bin[l];
        // Without this, the recursion's tail in silence could linger in denormal numbers, which
        // are slow to compute with.
        juce::dsp::util::snapToZero (high[l].first);
        juce::dsp::util::snapToZero (shelf[l].first);
        juce::dsp::util::snapToZero (shelf[l].second);
        *lane[l].high = high[l];
        *lane[l].shelf = shelf[l];
    }
}

// Gathers what weigh needs for one channel. The pointers lead into this meter and the buffer, so
// both must outlive the lane, and the channel must exist in both.
LoudnessMeter::Lane LoudnessMeter::laneOf (const juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    return { buffer.getReadPointer (channel),
             binEnergy.getWritePointer (channel),
             &highPassState[(size_t) channel],
             &highShelfState[(size_t) channel],
             highPass.getRawCoefficients(),
             highShelf.getRawCoefficients() };
}

// Takes the channels in pairs, with an odd last one alone. The buffer needs at least numChannels
// channels.
void LoudnessMeter::process (const juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    if (ready == 0 || numSamples == 0)
        return;

    // Each group of channels starts where all stand and moves through the bins alike.
    auto endIndex = binIndex;
    auto endCount = binSampleCount;
    int channel = 0;

    for (; channel + 2 <= numChannels; channel += 2)
    {
        const Lane lanes[] = { laneOf (buffer, channel), laneOf (buffer, channel + 1) };
        // weigh has advanced these for the previous pair; without the reset the next pair would
        // write its energy into later bins.
        endIndex = binIndex;
        endCount = binSampleCount;
        weigh (lanes, numSamples, endIndex, endCount, binLength, numBins);
    }

    if (channel < numChannels)
    {
        const Lane lanes[] = { laneOf (buffer, channel) };
        endIndex = binIndex;
        endCount = binSampleCount;
        weigh (lanes, numSamples, endIndex, endCount, binLength, numBins);
    }

    // The position is committed once, after the last group, because every group has to start from
    // the old one.
    binIndex = endIndex;
    binSampleCount = endCount;
}

// True when two stereo meters can share one index and count. Filter coefficients are not compared,
// since each lane brings its own.
bool LoudnessMeter::inStepWith (const LoudnessMeter& other) const noexcept
{
    return ready != 0 && other.ready != 0 && numChannels == 2 && other.numChannels == 2 && binLength == other.binLength && numBins == other.numBins && binIndex == other.binIndex && binSampleCount == other.binSampleCount;
}

void LoudnessMeter::processTogether (LoudnessMeter& first, const juce::AudioBuffer<float>& firstBuffer, LoudnessMeter& second, const juce::AudioBuffer<float>& secondBuffer)
{
    const auto numSamples = firstBuffer.getNumSamples();

    // Two stereo meters standing at the same place in equal rings: their four channels run as
    // one group. Anything else runs meter by meter, which gives the same bits.
    if (! first.inStepWith (second) || numSamples != secondBuffer.getNumSamples() || numSamples == 0)
    {
        first.process (firstBuffer);
        second.process (secondBuffer);
        return;
    }

    const Lane lanes[] = { first.laneOf (firstBuffer, 0), first.laneOf (firstBuffer, 1), second.laneOf (secondBuffer, 0), second.laneOf (secondBuffer, 1) };
    auto index = first.binIndex;
    auto count = first.binSampleCount;
    weigh (lanes, numSamples, index, count, first.binLength, first.numBins);

    // Both meters must take the new position, or they would lose their place in the ring and their
    // step with each other.
    for (auto* meter : { &first, &second })
    {
        meter->binIndex = index;
        meter->binSampleCount = count;
    }
}

// If the three are not all in step, the first runs alone and the other two may still run as a
// pair.
void LoudnessMeter::processTogether (LoudnessMeter& first,
                                     const juce::AudioBuffer<float>& firstBuffer,
                                     LoudnessMeter& second,
                                     const juce::AudioBuffer<float>& secondBuffer,
                                     LoudnessMeter& third,
                                     const juce::AudioBuffer<float>& thirdBuffer)
{
    const auto numSamples = firstBuffer.getNumSamples();

    if (! first.inStepWith (second) || ! first.inStepWith (third) || numSamples != secondBuffer.getNumSamples() || numSamples != thirdBuffer.getNumSamples() || numSamples == 0)
    {
        first.process (firstBuffer);
        processTogether (second, secondBuffer, third, thirdBuffer);
        return;
    }

    const Lane lanes[] = { first.laneOf (firstBuffer, 0),
                           first.laneOf (firstBuffer, 1),
                           second.laneOf (secondBuffer, 0),
                           second.laneOf (secondBuffer, 1),
                           third.laneOf (thirdBuffer, 0),
                           third.laneOf (thirdBuffer, 1) };
    auto index = first.binIndex;
    auto count = first.binSampleCount;
    weigh (lanes, numSamples, index, count, first.binLength, first.numBins);

    for (auto* meter : { &first, &second, &third })
    {
        meter->binIndex = index;
        meter->binSampleCount = count;
    }
}

// A meter that has not been prepared reads -200, the same as the floor in loudnessOf.
float LoudnessMeter::getLoudness() const noexcept
{
    if (ready == 0)
        return -200.0f;

    auto sum = 0.0f;

    // The bin sums of two channels at a time, each in its own order; the channels then join
    // the total one after another.
    energybins::forChannelPairs (numChannels, [&] (auto lanes, int first)
                                 {
                                     constexpr auto numLanes = decltype (lanes)::value;
                                     const float* energy[numLanes];
                                     float binSums[numLanes];

                                     for (size_t l = 0; l < numLanes; ++l)
                                         energy[l] = binEnergy.getReadPointer (first + (int) l);

                                     // binIndex marks the bin still being filled; the divisor in
                                     // addChannel accordingly counts one bin fewer than the ring
                                     // has.
                                     energybins::sumCompleteBins<numLanes> (energy, binIndex, numBins, binSums);

                                     for (size_t l = 0; l < numLanes; ++l)
                                         addChannel (sum, first + (int) l, binSums[l]); });

    return loudnessOf (sum);
}

// Reads only, so the meters keep their positions. Out of step, each meter sums its own ring.
void LoudnessMeter::getLoudnessTogether (const LoudnessMeter& first, const LoudnessMeter& second, float& firstLoudness, float& secondLoudness) noexcept
{
    // Two stereo meters with equal rings at the same place: their four bin sums run side by side.
    if (! first.inStepWith (second))
    {
        firstLoudness = first.getLoudness();
        secondLoudness = second.getLoudness();
        return;
    }

    const float* energy[4] = { first.binEnergy.getReadPointer (0), first.binEnergy.getReadPointer (1), second.binEnergy.getReadPointer (0), second.binEnergy.getReadPointer (1) };
    float binSums[4];
    energybins::sumCompleteBins<4> (energy, first.binIndex, first.numBins, binSums);
    firstLoudness = first.stereoLoudness (binSums[0], binSums[1]);
    secondLoudness = second.stereoLoudness (binSums[2], binSums[3]);
}

// Being in step with the first puts the second and third in step with each other, so one index
// serves all six channels.
void LoudnessMeter::getLoudnessTogether (const LoudnessMeter& first,
                                         const LoudnessMeter& second,
                                         const LoudnessMeter& third,
                                         float& firstLoudness,
                                         float& secondLoudness,
                                         float& thirdLoudness) noexcept
{
    if (! first.inStepWith (second) || ! first.inStepWith (third))
    {
        firstLoudness = first.getLoudness();
        getLoudnessTogether (second, third, secondLoudness, thirdLoudness);
        return;
    }

    const float* energy[6] = { first.binEnergy.getReadPointer (0), first.binEnergy.getReadPointer (1), second.binEnergy.getReadPointer (0), second.binEnergy.getReadPointer (1), third.binEnergy.getReadPointer (0), third.binEnergy.getReadPointer (1) };
    float binSums[6];
    energybins::sumCompleteBins<6> (energy, first.binIndex, first.numBins, binSums);
    firstLoudness = first.stereoLoudness (binSums[0], binSums[1]);
    secondLoudness = second.stereoLoudness (binSums[2], binSums[3]);
    thirdLoudness = third.stereoLoudness (binSums[4], binSums[5]);
}

// Adds left before right, as getLoudness does, so the rounding of the total is the same on both
// paths.
float LoudnessMeter::stereoLoudness (float leftBinSum, float rightBinSum) const noexcept
{
    auto sum = 0.0f;
    addChannel (sum, 0, leftBinSum);
    addChannel (sum, 1, rightBinSum);
    return loudnessOf (sum);
}

void LoudnessMeter::addChannel (float& sum, int channel, float binSum) const noexcept
{
    // Turns summed squares into a mean over the complete bins: at 48000 Hz that is 599 x 240 =
    // 143760 samples.
    auto meanSquare = binSum * (1.0f / (float) ((numBins - 1) * binLength));

    // The floor lets a channel with a NaN sum count as silence instead of spoiling the total of
    // the others.
    if (! (meanSquare >= 1.0e-21f)) // also catches NaN
        meanSquare = 1.0e-21f;

    // The fifth and sixth channels (surrounds) count 1.4 times.
    const auto weight = (channel == 4 || channel == 5) ? 1.4f : 1.0f;
    sum += weight * meanSquare;
}

float LoudnessMeter::loudnessOf (float sum) noexcept
{
    // Two front channels with a mean square of 0.05 each sum to 0.1, which gives -10 - 0.621 =
    // -10.621.
    auto result = 10.0f * std::log10 (sum) - 0.621f;

    // Silence on two channels arrives as 2e-21, about -207.6 after the offset, and is raised to
    // -200. A sum of zero gives minus infinity and ends here too.
    if (! (result >= -200.0f))
        result = -200.0f;

    return result;
}
