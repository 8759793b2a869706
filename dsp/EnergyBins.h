#pragma once

/** Helpers shared by the meters that keep a ring of bins of summed squared samples per channel. */
namespace energybins
{
/** Adds the squares of the samples to the ring, bin by bin. The bin being entered is emptied
    first; the bin being filled is summed in a register, with the additions and their order of
    summing into the bin itself. */
inline void addSquares (const float* samples, int numSamples, float* energy, int& index, int& count, int binLength, int numBins) noexcept
{
    auto bin = energy[index];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];
        bin += x * x;

        if (++count >= binLength)
        {
            energy[index] = bin;

            if (++index >= numBins)
                index = 0;

            bin = 0.0f;
            count = 0;
        }
    }

    energy[index] = bin;
}

/** The sum, in index order, of every bin but the one being filled. */
inline float sumCompleteBins (const float* energy, int filling, int numBins) noexcept
{
    auto sum = 0.0f;

    for (int b = 0; b < numBins; ++b)
        if (b != filling)
            sum += energy[b];

    return sum;
}
} // namespace energybins
