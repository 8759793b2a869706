// tavimo-render: a command-line VST3 host. Loads a bundle through JUCE's VST3 hosting, renders a
// WAV file (or a generated test signal) through it as a host would, writes the result and prints
// the reported latency and the input's and output's sample peak and RMS level.

#include "BuiltPluginPath.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// An empty input means the generated signal. With an input file, the file's own rate replaces
// sampleRate and seconds has no effect.
struct Options
{
    juce::String pluginPath { builtPluginPath };
    juce::File input;
    juce::File output { juce::File::getCurrentWorkingDirectory().getChildFile ("tavimo-render-output.wav") };
    double sampleRate = 48000.0;
    int blockSize = 512;
    double seconds = 5.0;
    std::vector<std::pair<juce::String, juce::String>> parameters;
};

void printUsage()
{
    std::cout << "usage: tavimo-render [--plugin BUNDLE] [--input IN.wav] [--output OUT.wav]\n"
                 "                     [--rate HZ] [--block SAMPLES] [--seconds S] [id=value ...]\n"
                 "\n"
                 "Renders IN.wav (or, without it, S seconds of loud pink noise with a 997 Hz tone at\n"
                 "HZ) through the VST3 bundle in blocks of SAMPLES and writes OUT.wav. Parameters are\n"
                 "set by their IDs, in their own units (gain=3 threshold=-1 oversamp=0 ...).\n"
                 "The default bundle is the one this build made:\n  "
              << builtPluginPath << "\n";
}

// Returns false for a help request as well as for an error; main answers both with the usage text.
// An argument such as gain=3 is split at its first equals sign, so the value itself may contain
// another.
bool parseOptions (const juce::StringArray& args, Options& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Takes the following argument and moves i past it, so the loop doesn't read it again as
        // an option. When none follows, the empty text becomes 0 for a number, and the range check
        // below rejects that.
        auto next = [&]() -> juce::String
        { return i + 1 < args.size() ? args[++i] : juce::String(); };

        if (arg == "--help" || arg == "-h")
            return false;

        if (arg == "--plugin")
            options.pluginPath = next();
        else if (arg == "--input")
            options.input = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--output")
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--rate")
            options.sampleRate = next().getDoubleValue();
        else if (arg == "--block")
            options.blockSize = next().getIntValue();
        else if (arg == "--seconds")
            options.seconds = next().getDoubleValue();
        else if (arg.containsChar ('=') && ! arg.startsWith ("-"))
            options.parameters.emplace_back (arg.upToFirstOccurrenceOf ("=", false, false), arg.fromFirstOccurrenceOf ("=", false, false));
        else
        {
            std::cerr << "tavimo-render: unknown argument '" << arg << "'\n";
            return false;
        }
    }

    if (options.sampleRate < 8000.0 || options.blockSize < 1 || options.seconds <= 0.0)
    {
        std::cerr << "tavimo-render: rate, block size and length must be positive (rate at least 8000 Hz)\n";
        return false;
    }

    return true;
}

/** Pink noise (a three-pole approximation of a -3 dB/octave slope) plus a tone, clipping well past full scale. */
juce::AudioBuffer<float> makeTestSignal (double sampleRate, double seconds)
{
    const auto numSamples = (int) std::lround (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (2, numSamples);
    // The fixed seed makes every run render the same signal. The second channel continues the
    // random sequence, so the noise differs between the channels while the tone is the same.
    juce::Random random (8392829);

    for (int c = 0; c < 2; ++c)
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
        auto* samples = buffer.getWritePointer (c);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto white = random.nextFloat() * 2.0f - 1.0f;
            // Three one-pole low-passes with different corners, added to some of the white noise
            // itself, make up the sloping spectrum. Their states start at zero for each channel.
            b0 = 0.99765f * b0 + white * 0.0990460f;
            b1 = 0.96300f * b1 + white * 0.2965164f;
            b2 = 0.57000f * b2 + white * 1.0526913f;
            const auto pink = (b0 + b1 + b2 + white * 0.1848f) * 0.25f;
            // The phase is computed from i in double precision instead of being accumulated, so
            // the tone doesn't drift over a long signal.
            const auto tone = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 997.0 * i / sampleRate);
            samples[i] = pink + tone;
        }
    }

    return buffer;
}

bool readWav (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    juce::WavAudioFormat wav;
    // The reader takes over the stream; the last argument has JUCE delete the stream if no reader
    // can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    // AudioBuffer counts its samples in an int, so a longer file is refused before the casts
    // below.
    if (reader == nullptr || reader->numChannels < 1 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return false;

    // The plug-in takes mono or stereo: a mono file stays mono, further channels are dropped.
    const auto channels = (int) std::min (reader->numChannels, 2u);
    buffer.setSize (channels, (int) reader->lengthInSamples);
    // The last two arguments choose the left and right channels; the right one is read only when
    // the buffer has a second channel.
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, channels > 1);
    sampleRate = reader->sampleRate;
    return true;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // FileOutputStream continues at the end of an existing file, so an old render has to be
    // removed first or it would stay in front of the new one.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    // The stream stays with the unique_ptr until a writer exists, so it is freed when this fails.
    // The samples are stored as 24-bit integers: output beyond full scale is clipped in the file,
    // though printLevels shows its real peak.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 24, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    // The writer is destroyed on return, which completes the WAV header and closes the stream.
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** JUCE's VST3 client names each parameter by the hash of its string ID. */
juce::String hostParameterId (const juce::String& id)
{
    // The mask clears the top bit, as JUCE does when it makes a VST3 parameter ID from a string,
    // so the two numbers agree. This works for plug-ins built with JUCE that use hashed IDs.
    return juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& id)
{
    // The instance keeps ownership of the parameter returned. Parameters without a host ID are
    // passed over, and nullptr means that no ID matched.
    for (auto* parameter : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == hostParameterId (id))
                return parameter;

    return nullptr;
}

juce::String levelText (float linear)
{
    // Zero has no logarithm, so silence is shown as -200. 0.5 gives "-6.02 dBFS" and 1.0 gives
    // "+0.00 dBFS".
    const auto dB = linear > 0.0f ? 20.0f * std::log10 (linear) : -200.0f;
    return (dB >= 0.0f ? "+" : "") + juce::String (dB, 2) + " dBFS";
}

void printLevels (const char* what, const juce::AudioBuffer<float>& buffer)
{
    // Peak and RMS are taken over all channels together. The squares are summed in double, so a
    // long file loses little precision.
    auto peak = 0.0f;
    double sumOfSquares = 0.0;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        peak = std::max (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sumOfSquares += (double) buffer.getSample (c, i) * buffer.getSample (c, i);
    }

    // At least 1, so an empty buffer gives an RMS of zero instead of a division by zero.
    const auto count = std::max (1, buffer.getNumChannels() * buffer.getNumSamples());
    const auto rms = (float) std::sqrt (sumOfSquares / count);
    std::cout << what << "peak " << levelText (peak) << ", RMS " << levelText (rms) << "\n";
}

// Takes the render from input to written file and returns the exit code: 0 on success, 1 on the
// failures it reports. The input comes first, because its rate and channel count decide how the
// plug-in is created and laid out.
int run (const Options& options)
{
    juce::AudioBuffer<float> input;
    auto sampleRate = options.sampleRate;

    if (options.input != juce::File())
    {
        if (! readWav (options.input, input, sampleRate))
        {
            std::cerr << "tavimo-render: cannot read '" << options.input.getFullPathName() << "' as a WAV file\n";
            return 1;
        }
    }
    else
    {
        input = makeTestSignal (sampleRate, options.seconds);
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, options.pluginPath);

    if (types.isEmpty())
    {
        std::cerr << "tavimo-render: no VST3 plug-in found in '" << options.pluginPath << "'\n";
        return 1;
    }

    juce::String error;
    // Only the first plug-in type found in the bundle is loaded.
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, options.blockSize, error);

    if (instance == nullptr)
    {
        std::cerr << "tavimo-render: cannot load the plug-in: " << error << "\n";
        return 1;
    }

    const auto channels = input.getNumChannels();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    // The layout has to be settled before prepareToPlay, and input and output get the same channel
    // set.
    if (! instance->setBusesLayout (layout))
    {
        std::cerr << "tavimo-render: the plug-in refuses " << channels << " channel(s)\n";
        return 1;
    }

    for (const auto& [id, value] : options.parameters)
    {
        auto* parameter = findParameter (*instance, id);

        if (parameter == nullptr)
        {
            std::cerr << "tavimo-render: the plug-in has no parameter '" << id << "'\n";
            return 1;
        }

        // getValueForText turns text in the parameter's own units into the normalised 0 to 1 value
        // that setValueNotifyingHost expects. An unknown ID ends the run above, before any audio
        // is rendered.
        parameter->setValueNotifyingHost (parameter->getValueForText (value));
    }

    // Offline mode is set first, so that prepareToPlay sets the plug-in up with it.
    instance->setNonRealtime (true);
    instance->prepareToPlay (sampleRate, options.blockSize);

    // A JUCE plug-in reports the latency of its preparation through an asynchronous restart
    // request, which reaches the host on its message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    // The output is as long as the input and isn't shifted by the latency: it starts with the
    // plug-in's delay, and what is still inside the plug-in at the end is not written.
    juce::AudioBuffer<float> output (channels, input.getNumSamples());
    juce::MidiBuffer midi;

    for (int start = 0; start < input.getNumSamples(); start += options.blockSize)
    {
        // The last block may be shorter: 240000 samples in blocks of 512 make 468 full blocks and
        // one of 384.
        const auto length = std::min (options.blockSize, input.getNumSamples() - start);
        // processBlock works in place, so each stretch is copied into its own buffer and the input
        // stays intact for printLevels.
        juce::AudioBuffer<float> block (channels, length);

        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, input, c, start, length);

        instance->processBlock (block, midi);

        for (int c = 0; c < channels; ++c)
            output.copyFrom (c, start, block, c, 0, length);
    }

    // Gives a latency change reported during the render time to arrive before the value is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    const auto latency = instance->getLatencySamples();
    instance->releaseResources();

    const auto& description = *types[0];
    std::cout << description.name << " " << description.version << " by " << description.manufacturerName << " (" << description.pluginFormatName << ", " << description.category << ")\n";
    std::cout << juce::String (sampleRate, 0) << " Hz, blocks of " << options.blockSize << ", " << channels << " channel(s), "
              << juce::String ((double) input.getNumSamples() / sampleRate, 2) << " s\n";
    std::cout << "latency: " << latency << " samples (" << juce::String (1000.0 * latency / sampleRate, 2) << " ms)\n";
    printLevels ("input:  ", input);
    printLevels ("output: ", output);

    // Writing comes last, so the latency and levels are printed even when the file can't be
    // written.
    if (! writeWav (options.output, output, sampleRate))
    {
        std::cerr << "tavimo-render: cannot write '" << options.output.getFullPathName() << "'\n";
        return 1;
    }

    std::cout << "wrote " << options.output.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    // Starts at 1 to leave out the program's own name.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;

    if (! parseOptions (args, options))
    {
        printUsage();
        // Exit code 2 stands for the command line, a request for help included; run uses 1 for its
        // failures.
        return 2;
    }

    // Loading and talking to a plug-in needs JUCE's message manager; no display is needed for audio.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // run destroys the plug-in instance before it returns, while juceInitialiser still keeps the
    // message manager alive.
    return run (options);
}
