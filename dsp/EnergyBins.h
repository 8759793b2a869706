#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cstddef>
#include <type_traits>

/** Helpers shared by the meters that keep a ring of bins of summed squared samples per channel.

    The channels of a meter always stand at the same place in their rings, so several are
    handled side by side: each channel's sums keep their own order, the channels only overlap
    in time. */
namespace energybins
{
/** Adds the squares of each lane's samples to its ring, bin by bin. The bin being entered is
    emptied first; the bin being filled is summed in a register, with the additions and their
    order of summing into the bin itself. */
template <size_t lanes>
void addSquares (const float* const* samples, int numSamples, float* const* energy, int& index, int& count, int binLength, int numBins) noexcept
{
    float bin[lanes];

    for (size_t l = 0; l < lanes; ++l)
        bin[l] = energy[l][index];

    int i = 0;

#if JUCE_USE_SIMD && JUCE_INTEL
    if constexpr (lanes == 4)
    {
        // Four bins in one register.
        auto bins = _mm_setr_ps (bin[0], bin[1], bin[2], bin[3]);

        for (; i < numSamples; ++i)
        {
            const auto x = _mm_setr_ps (samples[0][i], samples[1][i], samples[2][i], samples[3][i]);
            bins = _mm_add_ps (bins, _mm_mul_ps (x, x));

            if (++count >= binLength)
            {
                alignas (16) float complete[4];
                _mm_store_ps (complete, bins);

                for (size_t l = 0; l < lanes; ++l)
                    energy[l][index] = complete[l];

                bins = _mm_setzero_ps();

                if (++index >= numBins)
                    index = 0;

                count = 0;
            }
        }

        alignas (16) float filling[4];
        _mm_store_ps (filling, bins);

        for (size_t l = 0; l < lanes; ++l)
            bin[l] = filling[l];
    }
#endif

    for (; i < numSamples; ++i)
    {
        for (size_t l = 0; l < lanes; ++l)
        {
            const auto x = samples[l][i];
            bin[l] += x * x;
        }

        if (++count >= binLength)
        {
            for (size_t l = 0; l < lanes; ++l)
            {
                energy[l][index] = bin[l];
                bin[l] = 0.0f;
            }

            if (++index >= numBins)
                index = 0;

            count = 0;
        }
    }

    for (size_t l = 0; l < lanes; ++l)
        energy[l][index] = bin[l];
}

/** Per lane, the sum in index order of every bin but the one being filled. */
template <size_t lanes>
void sumCompleteBins (const float* const* energy, int filling, int numBins, float* sums) noexcept
{
    for (size_t l = 0; l < lanes; ++l)
        sums[l] = 0.0f;

    for (int b = 0; b < filling; ++b)
        for (size_t l = 0; l < lanes; ++l)
            sums[l] += energy[l][b];

    for (int b = filling + 1; b < numBins; ++b)
        for (size_t l = 0; l < lanes; ++l)
            sums[l] += energy[l][b];
}

/** Runs process<lanes> (firstChannel) over the channels, two at a time and the odd one alone. */
template <typename Process>
void forChannelPairs (int numChannels, Process&& process)
{
    int channel = 0;

    for (; channel + 2 <= numChannels; channel += 2)
        process (std::integral_constant<size_t, 2>(), channel);

    if (channel < numChannels)
        process (std::integral_constant<size_t, 1>(), channel);
}
} // namespace energybins
