#include "HalfBandOversampler.h"

#include <algorithm>

namespace
{
/** Outputs summed side by side where no vector registers are at hand; each lane runs one
    output's sum in its own order. */
constexpr int lanes = 8;

/** Moves the last `length` values of history[0, length + numSamples) to its front. */
void keepTail (std::vector<float>& history, int length, int numSamples) noexcept
{
    std::copy (history.begin() + numSamples, history.begin() + numSamples + length, history.begin());
}
} // namespace

void HalfBandOversampler::Phases::design (float transitionWidth, float stopbandDb)
{
    const auto coefficients = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
    const auto* taps = coefficients->getRawCoefficients();
    const auto numTaps = (int) coefficients->getFilterOrder() + 1;

    order = numTaps - 1;
    span = numTaps / 2;
    centreTap = taps[span];

    // Every other tap from the first up to the centre; the ones between are zero and skipped,
    // as JUCE skips them.
    pairTaps.clear();

    for (int k = 0; k < span; k += 2)
        pairTaps.push_back (taps[k]);

    // JUCE's stages read the odd phase at centre + 1 of the even history: an even slot only
    // when the centre's index is odd, which the half-band design gives.
    jassert (span % 2 == 1);
}

HalfBandOversampler::HalfBandOversampler (int newNumChannels, float transitionWidthUp, float stopbandDbUp, float transitionWidthDown, float stopbandDbDown)
    : numChannels (newNumChannels)
{
    up.design (transitionWidthUp, stopbandDbUp);
    down.design (transitionWidthDown, stopbandDbDown);
    oddDelay = down.span / 2 + 1;
    // In base-rate samples, as JUCE works it out: the stage's delay at the high rate, halved.
    latency = (float) (up.order + down.order) * 0.5f / 2.0f;
}

void HalfBandOversampler::initProcessing (int newMaxBlockSize)
{
    maxBlockSize = newMaxBlockSize;

    upHistory.assign ((size_t) numChannels, std::vector<float> ((size_t) (up.span + maxBlockSize)));
    downEvenHistory.assign ((size_t) numChannels, std::vector<float> ((size_t) (down.span + maxBlockSize)));
    downOddHistory.assign ((size_t) numChannels, std::vector<float> ((size_t) (oddDelay + maxBlockSize)));
    upsampled.setSize (numChannels, 2 * maxBlockSize);

    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto* histories : { &upHistory, &downEvenHistory, &downOddHistory })
        for (auto& history : *histories)
            std::fill (history.begin(), history.end(), 0.0f);

    upsampled.clear();
}

void HalfBandOversampler::sumPairs (const Phases& phases, const float* history, float* out, int numSamples) noexcept
{
    // Output i of JUCE's stage: 0 + (oldest + newest) x tap 0 + (next pair) x tap 2 + ..., the
    // pair summed oldest first. With input j of this block at history[span + j], output i's
    // pair t is history[i + t] and history[span + i - t].
    const auto* taps = phases.pairTaps.data();
    const auto numTaps = (int) phases.pairTaps.size();
    const auto* newest = history + phases.span;
    int i = 0;

#if JUCE_USE_SIMD && JUCE_INTEL
    // Sixteen outputs in four registers: enough independent sums to hide the additions' latency.
    for (; i + 16 <= numSamples; i += 16)
    {
        auto sum0 = _mm_setzero_ps();
        auto sum1 = _mm_setzero_ps();
        auto sum2 = _mm_setzero_ps();
        auto sum3 = _mm_setzero_ps();

        for (int t = 0; t < numTaps; ++t)
        {
            const auto tap = _mm_set1_ps (taps[t]);
            const auto* oldest = history + i + t;
            const auto* latest = newest + i - t;

            sum0 = _mm_add_ps (sum0, _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (oldest), _mm_loadu_ps (latest)), tap));
            sum1 = _mm_add_ps (sum1, _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (oldest + 4), _mm_loadu_ps (latest + 4)), tap));
            sum2 = _mm_add_ps (sum2, _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (oldest + 8), _mm_loadu_ps (latest + 8)), tap));
            sum3 = _mm_add_ps (sum3, _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (oldest + 12), _mm_loadu_ps (latest + 12)), tap));
        }

        _mm_storeu_ps (out + i, sum0);
        _mm_storeu_ps (out + i + 4, sum1);
        _mm_storeu_ps (out + i + 8, sum2);
        _mm_storeu_ps (out + i + 12, sum3);
    }
#endif

    for (; i + lanes <= numSamples; i += lanes)
    {
        float sums[lanes] = {};

        for (int t = 0; t < numTaps; ++t)
        {
            const auto tap = taps[t];
            const auto* oldest = history + i + t;
            const auto* latest = newest + i - t;

            for (int j = 0; j < lanes; ++j)
                sums[j] += (oldest[j] + latest[j]) * tap;
        }

        std::copy (sums, sums + lanes, out + i);
    }

    for (; i < numSamples; ++i)
    {
        auto sum = 0.0f;

        for (int t = 0; t < numTaps; ++t)
            sum += (history[i + t] + newest[i - t]) * taps[t];

        out[i] = sum;
    }
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const auto numSamples = (int) input.getNumSamples();
    const auto channels = std::min ((int) input.getNumChannels(), numChannels);
    jassert (numSamples <= maxBlockSize);

    for (int c = 0; c < channels; ++c)
    {
        const auto* samples = input.getChannelPointer ((size_t) c);
        auto& history = upHistory[(size_t) c];
        auto* written = history.data() + up.span;

        for (int i = 0; i < numSamples; ++i)
            written[i] = 2.0f * samples[i];

        // Even outputs are the pair sums; odd ones the centre tap alone, on the input
        // (span - 1) / 2 samples back. The pair sums go to the odd slots first, then are
        // spread once the odd values are out of the way.
        auto* out = upsampled.getWritePointer (c);
        auto* evens = out + numSamples;
        sumPairs (up, history.data(), evens, numSamples);

        const auto* centre = written - (up.span - 1) / 2;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto even = evens[i];
            const auto odd = centre[i] * up.centreTap;
            out[2 * i] = even;
            out[2 * i + 1] = odd;
        }

        keepTail (history, up.span, numSamples);
    }

    return juce::dsp::AudioBlock<float> (upsampled).getSubBlock (0, (size_t) (2 * numSamples));
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    const auto numSamples = (int) output.getNumSamples();
    const auto channels = std::min ((int) output.getNumChannels(), numChannels);
    jassert (numSamples <= maxBlockSize);

    for (int c = 0; c < channels; ++c)
    {
        const auto* in = upsampled.getReadPointer (c);
        auto& evenHistory = downEvenHistory[(size_t) c];
        auto& oddHistory = downOddHistory[(size_t) c];
        auto* evens = evenHistory.data() + down.span;
        auto* odds = oddHistory.data() + oddDelay;

        for (int i = 0; i < numSamples; ++i)
        {
            evens[i] = in[2 * i];
            odds[i] = in[2 * i + 1];
        }

        // JUCE adds the odd phase's one term last: the odd input oddDelay samples back.
        auto* samples = output.getChannelPointer ((size_t) c);
        sumPairs (down, evenHistory.data(), samples, numSamples);

        const auto* delayedOdds = oddHistory.data();

        for (int i = 0; i < numSamples; ++i)
            samples[i] += delayedOdds[i] * down.centreTap;

        keepTail (evenHistory, down.span, numSamples);
        keepTail (oddHistory, oddDelay, numSamples);
    }
}
