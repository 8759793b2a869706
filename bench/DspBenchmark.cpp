// Cost of the whole processor and of the signal-processing classes at 48 kHz stereo in
// 512-sample blocks, with the plug-in's default settings. Reports ns per stereo frame and the
// share of one core that real-time processing takes.
#include "LimiterEngine.h"
#include "LoudnessMeter.h"
#include "PeakMeter.h"
#include "RmsMeter.h"
#include "TavimoLimiterAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// Times six workloads one block at a time and turns the time of each into two custom counters.
// Each benchmark function builds and prepares its object and the shared test signal outside the
// timed loop; inside it, loadBlock copies in the next block, the object processes it, and a result
// is handed to DoNotOptimize. The copy is therefore part of every measured time. report then
// derives both counters from blockSize and sampleRate, so the figures of all benchmarks compare
// directly.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

/** A loud pink-ish noise with a tone: enough level to keep the compressor and clipper busy. */
juce::AudioBuffer<float> makeSignal()
{
    // 64 blocks, or 32768 frames: about 0.68 s of audio before loadBlock starts again from the
    // front.
    juce::AudioBuffer<float> buffer (numChannels, blockSize * 64);
    // The fixed seed gives every benchmark the same samples. Both channels draw from this one
    // generator, so their noise differs while the tone is identical.
    juce::Random random (8392829);

    for (int c = 0; c < numChannels; ++c)
    {
        auto lowPassed = 0.0f;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // One-pole low-pass: each step moves a tenth of the way to a new random value between
            // -1 and 1, so the state stays within that range and the sample written below within
            // 2.8.
            lowPassed += 0.1f * (2.0f * random.nextFloat() - 1.0f - lowPassed);
            const auto tone = std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / (float) sampleRate);
            buffer.setSample (c, i, 2.0f * lowPassed + 0.8f * tone);
        }
    }

    return buffer;
}

/** Copies block number `index` of the signal into `block`. */
void loadBlock (const juce::AudioBuffer<float>& signal, juce::AudioBuffer<float>& block, int index)
{
    // Wraps after the 64 blocks that makeSignal yields: index 70 gives block 6, which starts at
    // sample 3072. The index must not be negative.
    const auto start = (index % (signal.getNumSamples() / blockSize)) * blockSize;

    for (int c = 0; c < numChannels; ++c)
        block.copyFrom (c, 0, signal, c, start, blockSize);
}

void report (benchmark::State& state)
{
    // Inverted per-iteration rates: time / (iterations x value).
    using benchmark::Counter;
    const auto perIteration = Counter::kIsIterationInvariantRate | Counter::kInvert;
    // A block that takes 5.12 us gives 5.12e-6 / 512e-9 = 10 ns per frame.
    state.counters["ns_per_frame"] = Counter (blockSize * 1.0e-9, perIteration);
    // A block lasts 512 / 48000 s, about 10.67 ms; dividing by 100 makes the result a percentage,
    // so 106.7 us per block reads as 1.
    state.counters["core_pct"] = Counter (blockSize / sampleRate / 100.0, perIteration);
}

void limiterEngine (benchmark::State& state)
{
    LimiterEngine engine;
    engine.prepare (sampleRate, numChannels, blockSize);
    engine.setThreshold (-0.5f);
    engine.attackFactor = 1.3f;
    engine.setLookahead (10.0f);
    // Reads lookaheadMs back from the engine, so it has to follow setLookahead.
    engine.setRelease (engine.lookaheadMs * 1.3f);
    engine.setClipSoftness (30.0f * 0.0025f);
    engine.setKnee (0.3f);
    engine.setPeakDecay (650.0f);
    engine.oversamplingOn = (int) state.range (0);
    engine.updateOversampling();

    const auto signal = makeSignal();
    juce::AudioBuffer<float> block (numChannels, blockSize);
    int index = 0;

    for (auto _ : state)
    {
        // Reloaded on every pass because process works in place: otherwise the engine would be fed
        // its own output.
        loadBlock (signal, block, index++);
        engine.process (block, blockSize);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    report (state);
}

/** processBlock with every parameter at its default but oversampling, as a host calls it. */
void processor (benchmark::State& state)
{
    TavimoLimiterAudioProcessor plugin;

    if (auto* oversampling = plugin.parameterState.getParameter ("oversamp"))
        oversampling->setValueNotifyingHost (state.range (0) != 0 ? 1.0f : 0.0f);

    plugin.prepareToPlay (sampleRate, blockSize);

    const auto signal = makeSignal();
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    int index = 0;

    for (auto _ : state)
    {
        loadBlock (signal, block, index++);
        plugin.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    plugin.releaseResources();
    report (state);
}

/** The output and matched meters of the processor: two stereo meters on two signals. */
void loudnessMeterPair (benchmark::State& state)
{
    LoudnessMeter first, second;
    first.prepare (numChannels, sampleRate, blockSize);
    second.prepare (numChannels, sampleRate, blockSize);
    const auto signal = makeSignal();
    juce::AudioBuffer<float> block (numChannels, blockSize), other (numChannels, blockSize);
    int index = 0;

    for (auto _ : state)
    {
        loadBlock (signal, block, index);
        // Seven blocks ahead, so the two meters never get the same block; at index 57 this one has
        // already wrapped to block 0.
        loadBlock (signal, other, index + 7);
        ++index;
        LoudnessMeter::processTogether (first, block, second, other);
        benchmark::DoNotOptimize (first.getLoudness() + second.getLoudness());
    }

    // Still counts 512 frames per iteration although two signals were metered, so compare the
    // result with twice that of loudnessMeter.
    report (state);
}

void loudnessMeter (benchmark::State& state)
{
    LoudnessMeter meter;
    meter.prepare (numChannels, sampleRate, blockSize);
    const auto signal = makeSignal();
    juce::AudioBuffer<float> block (numChannels, blockSize);
    int index = 0;

    for (auto _ : state)
    {
        loadBlock (signal, block, index++);
        meter.process (block);
        // Reading the loudness inside the loop makes its cost part of the measurement.
        benchmark::DoNotOptimize (meter.getLoudness());
    }

    report (state);
}

void rmsMeter (benchmark::State& state)
{
    RmsMeter meter;
    meter.prepare (numChannels, sampleRate);
    const auto signal = makeSignal();
    juce::AudioBuffer<float> block (numChannels, blockSize);
    int index = 0;

    for (auto _ : state)
    {
        loadBlock (signal, block, index++);
        // The AudioBlock only refers to the buffer's samples, so no second copy is timed.
        meter.process (juce::dsp::AudioBlock<float> (block));
        benchmark::DoNotOptimize (meter.getLevel (0) + meter.getLevel (1));
    }

    report (state);
}

void peakMeter (benchmark::State& state)
{
    PeakMeter meter;
    // Takes the rate before the channel count, the reverse of RmsMeter's prepare.
    meter.prepare (sampleRate, numChannels);
    const auto signal = makeSignal();
    juce::AudioBuffer<float> block (numChannels, blockSize);
    int index = 0;

    for (auto _ : state)
    {
        loadBlock (signal, block, index++);
        meter.process (block, blockSize);
        benchmark::DoNotOptimize (meter.peakHoldDb.load());
    }

    report (state);
}
} // namespace

// Each Arg registers a separate run, and its value reaches the function as state.range (0): 0 for
// oversampling off, 1 for on.
BENCHMARK (processor)->ArgName ("oversampling")->Arg (0)->Arg (1);
BENCHMARK (limiterEngine)->ArgName ("oversampling")->Arg (0)->Arg (1);
BENCHMARK (loudnessMeter);
BENCHMARK (loudnessMeterPair);
BENCHMARK (rmsMeter);
BENCHMARK (peakMeter);

int main (int argc, char** argv)
{
    // The processor's parameter tree starts a timer, which needs JUCE's message manager.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    benchmark::Initialize (&argc, argv);

    // Initialize has removed the flags it knows from argv, so anything left over is a mistake and
    // ends the program before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
