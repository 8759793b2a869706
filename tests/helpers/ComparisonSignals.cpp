/*
 * Generates repeatable signals and cuts them into blocks. make fills a cleared buffer channel by
 * channel, taking pink noise from a local helper for the kinds built on it. blockLengths then
 * turns a pattern into block sizes, and copySlice copies one such stretch out of the signal.
 * Random numbers come from generators seeded with a constant plus the channel index, so a signal
 * depends on nothing but the arguments.
 */
#include "ComparisonSignals.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace comparisonsignals
{
namespace
{
    /** Pink noise by Paul Kellet's filter over seeded white noise, scaled to the given peak. */
    std::vector<float> pinkNoise (int numSamples, juce::int64 seed, float peak)
    {
        juce::Random random (seed);
        std::vector<float> samples ((size_t) numSamples);
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        // The tiny start value keeps the division below defined when every sample is zero.
        auto largest = 1.0e-9;

        for (auto& sample : samples)
        {
            // Maps [0, 1) to [-1, 1), so the noise has no built-in offset.
            const auto white = 2.0 * random.nextDouble() - 1.0;
            b0 = 0.99886 * b0 + white * 0.0555179;
            b1 = 0.99332 * b1 + white * 0.0750759;
            b2 = 0.96900 * b2 + white * 0.1538520;
            b3 = 0.86650 * b3 + white * 0.3104856;
            b4 = 0.55000 * b4 + white * 0.5329522;
            b5 = -0.7616 * b5 - white * 0.0168980;
            const auto pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
            // Set after the sum, so b6 adds the previous sample's white value to the current one.
            b6 = white * 0.115926;
            sample = (float) pink;
            largest = std::max (largest, std::abs (pink));
        }

        // A second pass is needed because the largest value is known only once the whole signal
        // exists.
        for (auto& sample : samples)
            sample = (float) (sample * peak / largest);

        return samples;
    }
} // namespace

// Without a default case, compilers can warn when a new Kind is missing here. The final return
// serves only values outside the enumeration. The strings are literals, so callers never free
// them.
const char* name (Kind kind)
{
    switch (kind)
    {
        case Kind::tone:
            return "tone";
        case Kind::pink:
            return "pink";
        case Kind::bursts:
            return "bursts";
        case Kind::silence:
            return "silence";
        case Kind::dc:
            return "dc";
        case Kind::peaks:
            return "peaks";
        case Kind::special:
            return "special";
        case Kind::decay:
            return "decay";
        case Kind::comeback:
            return "comeback";
    }

    return "unknown";
}

juce::AudioBuffer<float> make (Kind kind, int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // AudioBuffer does not zero its memory, and the silence case writes nothing, so it relies on
    // this clear.
    buffer.clear();

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = buffer.getWritePointer (c);

        switch (kind)
        {
            case Kind::tone:
            {
                const auto frequency = c == 0 ? 997.0 : 1503.0;
                const auto amplitude = c == 0 ? 1.4 : 0.7;

                for (int i = 0; i < numSamples; ++i)
                    samples[i] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
                break;
            }
            case Kind::pink:
            case Kind::special:
            {
                const auto noise = pinkNoise (numSamples, 8392829 + c, 2.79f);
                std::copy (noise.begin(), noise.end(), samples);

                if (kind == Kind::special)
                {
                    const float odd[] = { std::numeric_limits<float>::quiet_NaN(),
                                          std::numeric_limits<float>::infinity(),
                                          -std::numeric_limits<float>::infinity(),
                                          1.0e30f,
                                          -3.0e38f,
                                          1.0e-40f,
                                          -1.0e-45f,
                                          0.0f };
                    // For 48000 samples the spacing is 2000: channel 0 gets odd values at 1000,
                    // 3000 and so on, 24 in all, so each of the eight appears three times. Channel
                    // 1 is shifted by 7 samples. The minimum of 1 keeps the loop advancing on
                    // signals shorter than 24 samples.
                    const auto spacing = std::max (1, numSamples / 24);

                    for (int i = spacing / 2 + 7 * c, j = 0; i < numSamples; i += spacing, ++j)
                        samples[i] = odd[(size_t) j % std::size (odd)];
                }
                break;
            }
            case Kind::bursts:
            {
                juce::Random random (4711 + c);
                const auto period = (int) (0.2 * sampleRate);
                const auto length = (int) (0.05 * sampleRate);
                // At 48 kHz a 2400-sample burst starts every 9600 samples. Channel 1 runs 1440
                // samples ahead, so it begins inside a burst that ends after 960 samples.
                const auto offset = c * (int) (0.03 * sampleRate);

                for (int i = 0; i < numSamples; ++i)
                {
                    // Drawn for silent samples too, so the noise at an index does not depend on
                    // the burst timing.
                    const auto noise = 2.0f * (2.0f * random.nextFloat() - 1.0f);
                    samples[i] = ((i + offset) % period) < length ? noise : 0.0f;
                }
                break;
            }
            case Kind::decay:
            {
                const auto noise = pinkNoise (numSamples, 1234 + c, 0.5f);

                // The exponent falls by 3 per second, which makes the factor 0.001 after one
                // second.
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = (float) (noise[(size_t) i] * std::pow (10.0, -3.0 * i / sampleRate));
                break;
            }
            case Kind::comeback:
            {
                const auto noise = pinkNoise (numSamples, 99 + c, 2.79f);
                const auto loudEnd = (int) (1.2 * sampleRate);
                const auto quietStart = (int) (2.3 * sampleRate);

                // The noise is generated for the full length and then gated, so the quiet tail
                // continues the same sequence, 100 dB lower.
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = i < loudEnd ? noise[(size_t) i] : (i < quietStart ? 0.0f : noise[(size_t) i] * 1.0e-5f);
                break;
            }
            case Kind::silence:
                break;
            case Kind::dc:
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = c == 0 ? 0.9f : -0.3f;
                break;
            case Kind::peaks:
            {
                // Channel 0 peaks at 500, 1500, 2500 and channel 1 at 538, 1615, with the sign
                // alternating from one peak to the next.
                const auto spacing = 1000 + 77 * c;

                for (int i = 0; i < numSamples; ++i)
                {
                    samples[i] = (float) (0.25 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / sampleRate));

                    if (i % spacing == spacing / 2)
                        samples[i] = (i / spacing) % 2 == 0 ? 3.98f : -3.98f;
                }
                break;
            }
        }
    }

    return buffer;
}

// The last length is cut to fit, so the lengths add up to numSamples: {512, 100} over 1000 samples
// gives 512, 100, 388. The pattern must not be empty and needs a positive length, or the loop
// cannot advance.
std::vector<int> blockLengths (const std::vector<int>& pattern, int numSamples)
{
    std::vector<int> lengths;

    for (int done = 0, i = 0; done < numSamples; ++i)
    {
        const auto length = std::min (pattern[(size_t) i % pattern.size()], numSamples - done);
        lengths.push_back (length);
        done += length;
    }

    return lengths;
}
void copySlice (const juce::AudioBuffer<float>& input, int start, int length, juce::AudioBuffer<float>& block)
{
    // The last argument avoids reallocation when the block already has room. Old content is not
    // kept, which is fine because each channel is overwritten below. The slice must lie inside the
    // input.
    block.setSize (input.getNumChannels(), length, false, false, true);

    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        block.copyFrom (ch, 0, input, ch, start, length);
}
} // namespace comparisonsignals
