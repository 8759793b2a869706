// What the editor costs the message thread: the built bundle's editor in a real window (run
// under Xvfb), with a thread that feeds it audio paced as a host's 512-frame blocks at 48 kHz.
// The message thread's CPU time comes from /proc/self/task/<tid>/stat before and after each
// phase and is printed in % of one core.
//
//     xvfb-run -a -s "-screen 0 1280x1024x24" tavimo_editor_bench [--seconds 20] [--scale 2]
//
// Phases: audio without the editor, the editor open with the defaults, and with the
// automatic threshold on (the band then moves with the signal).

#include "BuiltPluginPath.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

// Last: Xlib's macros (None, Bool) clash with names in the headers above.
#include <X11/Xlib.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

/** User plus system CPU seconds of one thread of this process. */
double threadCpuSeconds (long tid)
{
    std::ifstream stat ("/proc/self/task/" + std::to_string (tid) + "/stat");
    std::string line;
    std::getline (stat, line);

    // The command name may hold blanks: the fields that follow start after its ')'.
    std::istringstream fields (line.substr (line.rfind (')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;

    for (int index = 3; fields >> field; ++index)
    {
        if (index == 14)
            utime = std::stoull (field);
        else if (index == 15)
        {
            stime = std::stoull (field);
            break;
        }
    }

    return (double) (utime + stime) / (double) sysconf (_SC_CLK_TCK);
}

/** Feeds the plug-in a beat-like stereo signal in real time, as a host's audio thread would. */
class AudioFeed final
{
public:
    explicit AudioFeed (juce::AudioPluginInstance& instanceToFeed)
        : instance (instanceToFeed), block (2, blockSize)
    {
        thread = std::thread ([this]
                              { run(); });
    }

    ~AudioFeed()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        juce::MidiBuffer midi;
        juce::Random random (8392829);
        const auto blockTime = std::chrono::microseconds ((long long) (1.0e6 * blockSize / sampleRate));
        const auto twoPi = 2.0 * juce::MathConstants<double>::pi;
        auto next = std::chrono::steady_clock::now();

        while (running)
        {
            // Beats four times a second: a decaying tone with noise, loud enough to be limited.
            for (int i = 0; i < blockSize; ++i)
            {
                const auto t = sampleCount++ / sampleRate;
                const auto envelope = 0.25 + 1.2 * std::exp (-std::fmod (t, 0.25) * 12.0);
                const auto tone = std::sin (twoPi * 997.0 * t);
                const auto noise = (double) random.nextFloat() * 2.0 - 1.0;
                block.setSample (0, i, (float) (envelope * (0.7 * tone + 0.3 * noise)));
                block.setSample (1, i, (float) (envelope * (0.5 * tone + 0.5 * noise)));
            }

            instance.processBlock (block, midi);
            next += blockTime;
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> block;
    double sampleCount = 0.0;
    std::atomic<bool> running { true };
    std::thread thread;
};

class HostWindow final : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor* view)
        : juce::DocumentWindow ("Tavimo Limiter", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (view, true);
        setTopLeftPosition (20, 20);
        setVisible (true);
    }

    void closeButtonPressed() override {}
};

/** Steps through the phases from the message loop itself, which then blocks between events as a
    host's does (a loop that polls for messages would cost the thread more than the editor). */
class Phases final : private juce::Timer
{
public:
    Phases (juce::AudioPluginInstance& instanceToShow, double secondsPerPhase)
        : instance (instanceToShow), seconds (secondsPerPhase), tid ((long) syscall (SYS_gettid))
    {
        std::printf ("| phase | message thread, %% of one core |\n|---|---|\n");
        begin();
        startTimer (50);
    }

    ~Phases() override { stopTimer(); }

private:
    void begin()
    {
        cpuAtStart = threadCpuSeconds (tid);
        timeAtStart = juce::Time::getMillisecondCounterHiRes();
    }

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (settling)
        {
            // Lets the window open or the parameter arrive before the next measurement.
            if (now - timeAtStart >= 500.0)
            {
                settling = false;
                begin();
            }
            return;
        }

        if (now - timeAtStart < seconds * 1000.0)
            return;

        const auto load = 100.0 * (threadCpuSeconds (tid) - cpuAtStart) / ((now - timeAtStart) * 0.001);
        const char* names[] = { "audio, no editor", "editor open, defaults", "editor open, automatic threshold on" };
        std::printf ("| %s | %.2f |\n", names[phase], load);
        std::fflush (stdout);

        if (++phase == 1)
            window = std::make_unique<HostWindow> (instance.createEditorIfNeeded());
        else if (phase == 2)
            setParameterNamed ("Auto threshold", 1.0f);
        else
        {
            stopTimer();
            window.reset();
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }

        settling = true;
        timeAtStart = now;
    }

    void setParameterNamed (const juce::String& name, float normalisedValue)
    {
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (64) == name)
                parameter->setValueNotifyingHost (normalisedValue);
    }

    juce::AudioPluginInstance& instance;
    const double seconds;
    const long tid;
    int phase = 0;
    bool settling = false;
    double cpuAtStart = 0.0;
    double timeAtStart = 0.0;
    std::unique_ptr<HostWindow> window;
};
} // namespace
int main (int argc, char** argv)
{
    double seconds = 20.0;
    float scale = 1.0f;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option (argv[i]);

        if (option == "--seconds")
            seconds = std::atof (argv[i + 1]);
        else if (option == "--scale")
            scale = (float) std::atof (argv[i + 1]);
    }

    XSetErrorHandler (ignoreXError);
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::Desktop::getInstance().setGlobalScaleFactor (scale);

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtPluginPath);

    if (types.isEmpty())
    {
        std::cerr << "cannot load " << builtPluginPath << "\n";
        return 1;
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        std::cerr << "cannot instantiate: " << error << "\n";
        return 1;
    }

    instance->prepareToPlay (sampleRate, blockSize);

    {
        AudioFeed feed (*instance);
        Phases phases (*instance, seconds);
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    instance->releaseResources();
    instance.reset();
    return 0;
}
