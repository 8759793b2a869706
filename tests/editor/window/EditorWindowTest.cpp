// The built bundle's editor in a real top-level window (under Xvfb in CI), as a host shows it
// while audio runs: a screenshot of the window, then the view closed and opened again.

#include "helpers/BuiltPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>

namespace
{
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Feeds the plug-in a beat-like stereo signal in real time, on a thread of its own, as a host's audio thread would. */
class AudioFeed final
{
public:
    AudioFeed (juce::AudioPluginInstance& instanceToFeed, double sampleRate, int blockSize)
        : instance (instanceToFeed), rate (sampleRate), block (2, blockSize)
    {
        thread = std::thread ([this]
                              { run(); });
    }

    ~AudioFeed()
    {
        running = false;
        thread.join();
    }

    int blocksProcessed() const noexcept { return blocks.load(); }

private:
    void run()
    {
        juce::MidiBuffer midi;
        juce::Random random (8392829);
        const auto blockMs = (int) (1000.0 * block.getNumSamples() / rate);
        const auto twoPi = 2.0 * juce::MathConstants<double>::pi;

        while (running)
        {
            // Beats four times a second: a decaying tone with noise, loud enough to be limited.
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto t = sampleCount++ / rate;
                const auto sinceBeat = std::fmod (t, 0.25);
                const auto envelope = 0.25 + 1.2 * std::exp (-sinceBeat * 12.0);
                const auto tone = std::sin (twoPi * 997.0 * t);
                const auto noise = (double) random.nextFloat() * 2.0 - 1.0;
                block.setSample (0, i, (float) (envelope * (0.7 * tone + 0.3 * noise)));
                block.setSample (1, i, (float) (envelope * (0.5 * tone + 0.5 * noise)));
            }

            instance.processBlock (block, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (blockMs));
        }
    }

    juce::AudioPluginInstance& instance;
    const double rate;
    juce::AudioBuffer<float> block;
    double sampleCount = 0.0;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

/** The host's top-level window around the plug-in's view. */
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

/** Writes the window's X window, the plug-in's child window included, as a PNG. */
bool captureWindow (const juce::Component& window, const juce::File& file)
{
    file.deleteFile();
    const auto windowId = juce::String ((juce::pointer_sized_uint) window.getWindowHandle());
    juce::ChildProcess import;

    if (! import.start (juce::StringArray { "import", "-window", windowId, file.getFullPathName() }))
        return false;

    // import returns only after the X server has answered, so keep the messages moving.
    for (int waited = 0; import.isRunning() && waited < 10000; waited += 20)
        pumpMessages (20);

    return import.getExitCode() == 0 && file.existsAsFile();
}

class EditorWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";

        instance = testplugin::loadBuiltPlugin (sampleRate, blockSize);
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (sampleRate, blockSize);
        feed = std::make_unique<AudioFeed> (*instance, sampleRate, blockSize);
    }

    void TearDown() override
    {
        window.reset();
        feed.reset();

        if (instance != nullptr)
            instance->releaseResources();

        instance.reset();
    }

    juce::AudioProcessorEditor* openView()
    {
        auto* view = instance->createEditorIfNeeded();

        if (view != nullptr)
            window = std::make_unique<HostWindow> (view);

        return view;
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<AudioFeed> feed;
    std::unique_ptr<HostWindow> window;
};

TEST_F (EditorWindowTest, ShowsTheEditorWhileAudioRuns)
{
    auto* view = openView();
    ASSERT_NE (view, nullptr);

    // Long enough for many of the editor's 60 Hz ticks and for the history to fill.
    pumpMessages (1500);
    EXPECT_EQ (view->getWidth(), 720);
    EXPECT_EQ (view->getHeight(), 250);
    EXPECT_GT (feed->blocksProcessed(), 50);

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("editor-window.png");
    ASSERT_TRUE (captureWindow (*window, file)) << file.getFullPathName();

    const auto image = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (image.isValid());
    ASSERT_GE (image.getWidth(), 720);
    ASSERT_GE (image.getHeight(), 250);

    // The plug-in's own drawing, not an empty window: artwork greys, the history's cyan, the
    // buttons' green, and a wide spread of colours.
    std::set<juce::uint32> colours;
    int cyan = 0, green = 0;
    for (int y = 0; y < 250; ++y)
    {
        for (int x = 0; x < 720; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            colours.insert (c.getARGB());
            cyan += (c.getRed() < 60 && c.getGreen() > 150 && c.getBlue() > 200) ? 1 : 0;
            green += (c.getRed() < 80 && c.getGreen() > 120 && c.getBlue() < 80) ? 1 : 0;
        }
    }

    EXPECT_GT (colours.size(), 500u);
    EXPECT_GT (cyan, 2000) << "the waveform history";
    EXPECT_GT (green, 100) << "the switched-on buttons";
}

TEST_F (EditorWindowTest, ClosesAndReopensWhileAudioRuns)
{
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        auto* view = openView();
        ASSERT_NE (view, nullptr);
        pumpMessages (60);
        EXPECT_EQ (view->getWidth(), 720);

        // The host removes the view: its window goes, and the plug-in deletes its editor.
        window.reset();
        pumpMessages (20);
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }

    EXPECT_GT (feed->blocksProcessed(), 50);
}
} // namespace
