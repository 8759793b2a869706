/*
 * Holds the shared tools of the processor tests: preparing a processor, setting its parameters in
 * plain units, making repeatable noise, playing a buffer block by block and working out expected
 * values. The latency functions take nothing from a processor, so they can stand as a separate
 * expectation.
 */
#include "ProcessorTestHelpers.h"

namespace processortest
{
const std::vector<juce::String>& parameterIds()
{
    // An id left out here would leave the plain chain in the differential test without its
    // starting value.
    static const std::vector<juce::String> ids { "gain", "threshold", "lookahead", "clipsoft", "knee", "oversamp", "autothresh", "match", "unmatch", "compress", "clipon", "bypass" };
    return ids;
}

void setParameter (TavimoLimiterAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameterState.getParameter (id);
    jassert (parameter != nullptr);
    // setValueNotifyingHost expects 0 to 1, so the plain value, such as 6 dB or 10 ms, is
    // converted first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float getParameter (TavimoLimiterAudioProcessor& processor, const juce::String& id)
{
    return processor.parameterState.getRawParameterValue (id)->load();
}

std::unique_ptr<TavimoLimiterAudioProcessor> makePrepared (double sampleRate, int blockSize, int channels)
{
    auto processor = std::make_unique<TavimoLimiterAudioProcessor>();

    // The layout must be set before prepareToPlay. Any count other than 1 keeps the layout the
    // processor was built with.
    if (channels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        processor->setBusesLayout (mono);
    }

    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

juce::AudioBuffer<float> noise (int numChannels, int numSamples, float amplitude, juce::int64 seed)
{
    // The same seed and sizes give the same noise. Channels are filled one after the other, so
    // another numSamples also changes what the second channel holds.
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));

    return buffer;
}

juce::AudioBuffer<float> processInBlocks (TavimoLimiterAudioProcessor& processor, const juce::AudioBuffer<float>& input, int blockSize, bool hostBypass)
{
    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    juce::MidiBuffer midi;

    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 48000 samples in blocks of 512 make 93 full blocks and
        // one of 384. blockSize must be above 0 or the loop would not advance.
        const auto length = std::min (blockSize, input.getNumSamples() - start);
        juce::AudioBuffer<float> block (input.getNumChannels(), length);

        for (int c = 0; c < input.getNumChannels(); ++c)
            block.copyFrom (c, 0, input, c, start, length);

        if (hostBypass)
            processor.processBlockBypassed (block, midi);
        else
            processor.processBlock (block, midi);

        for (int c = 0; c < input.getNumChannels(); ++c)
            output.copyFrom (c, start, block, c, 0, length);
    }

    return output;
}

juce::MemoryBlock saveState (TavimoLimiterAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

float referenceOversamplingLatency (int numChannels, int blockSize)
{
    juce::dsp::Oversampling<float> oversampler ((size_t) numChannels);
    // A single two-times stage. Its filter settings must match the processor's, as the filter
    // determines the delay.
    oversampler.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, 0.05f, -90.0f, 0.06f, -75.0f);
    oversampler.initProcessing ((size_t) blockSize);
    return oversampler.getLatencyInSamples();
}

int referenceLatency (double sampleRate, float lookaheadMs, bool oversampling, bool compressor, int numChannels, int blockSize)
{
    // The oversampler's part is rounded, the look-ahead cut off: 5 ms at 44.1 kHz is 220.5 samples
    // and counts as 220. The float arithmetic and its order matter, since a tiny rounding
    // difference next to a whole number would cost a sample.
    const auto oversamplerPart = oversampling ? (int) std::lround (referenceOversamplingLatency (numChannels, blockSize)) : 0;
    const auto lookaheadPart = compressor ? (int) (((float) sampleRate * 0.001f) * lookaheadMs) : 0;
    return oversamplerPart + lookaheadPart;
}

double rationalTanh (double y)
{
    // A ratio of polynomials close to tanh: y = 1 gives 152839 / 200683 = 0.76159. It is not held
    // to 1: y = 5 gives 4100675 / 4100635, and beyond that it keeps growing.
    const auto y2 = y * y;
    return y * (135135.0 + y2 * (17325.0 + y2 * (378.0 + y2))) / (135135.0 + y2 * (62370.0 + y2 * (3150.0 + 28.0 * y2)));
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    // Ends at the first NaN or infinity; an empty buffer counts as finite.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}
} // namespace processortest
