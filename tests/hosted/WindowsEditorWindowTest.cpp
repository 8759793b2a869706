// The Windows bundle's editor in a real window, as a Windows host shows it: run under Wine with
// an X display (Xvfb in CI); the window's pixels are read back from the screen with GDI and
// written next to the test as a PNG.

#include "helpers/BuiltPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

// Last: windows.h's macros clash with names in the headers above.
#ifndef NOMINMAX
    #define NOMINMAX
#endif
#include <windows.h>

namespace
{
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

/** What the screen shows in the given area, read through GDI (under Wine: from the X server). */
juce::Image captureScreen (juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);

    auto* screen = GetDC (nullptr);
    auto* memory = CreateCompatibleDC (screen);

    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
    info.bmiHeader.biWidth = area.getWidth();
    info.bmiHeader.biHeight = -area.getHeight(); // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    void* bits = nullptr;
    auto* bitmap = CreateDIBSection (screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);

    if (bitmap != nullptr && bits != nullptr)
    {
        auto* previous = SelectObject (memory, bitmap);

        if (BitBlt (memory, 0, 0, area.getWidth(), area.getHeight(), screen, area.getX(), area.getY(), SRCCOPY))
        {
            const auto* pixels = static_cast<const juce::uint8*> (bits);

            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto* p = pixels + 4 * (y * area.getWidth() + x); // B, G, R, unused
                    image.setPixelAt (x, y, juce::Colour (p[2], p[1], p[0]));
                }
        }

        SelectObject (memory, previous);
        DeleteObject (bitmap);
    }

    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return image;
}

TEST (WindowsEditorWindow, OpensAndDrawsWhileAudioRuns)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    auto instance = testplugin::loadBuiltPlugin (rate, blockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (rate, blockSize);

    auto* view = instance->createEditorIfNeeded();
    ASSERT_NE (view, nullptr);
    auto window = std::make_unique<HostWindow> (view);

    // About 1.5 s of a loud tone, a block at a time between the message loop's turns, so that
    // the editor's timer sees the meters and the history move.
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    double phase = 0.0;

    for (int round = 0; round < 140; ++round)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = (float) (1.5 * std::sin (phase));
            phase += juce::MathConstants<double>::twoPi * 997.0 / rate;
            block.setSample (0, i, sample);
            block.setSample (1, i, 0.7f * sample);
        }

        instance->processBlock (block, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    EXPECT_EQ (view->getWidth(), 720);
    EXPECT_EQ (view->getHeight(), 250);

    // JUCE 7 passes a window's repaints on to Windows at the display's vertical blank, which
    // Wine's DXGI does not signal on Xvfb, so the editor's own repaints stay pending there. The
    // host has the whole window redrawn, which paints the editor as it stands now.
    RedrawWindow ((HWND) window->getWindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    const auto area = view->getScreenBounds();
    ASSERT_FALSE (area.isEmpty());

    const auto image = captureScreen (area);
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("editor-window-wine.png");
    file.deleteFile();
    {
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }

    // The plug-in's own drawing after the audio, not an empty window: artwork greys, the
    // waveform history's cyan, the switched-on buttons' green, and a wide spread of colours.
    std::set<juce::uint32> colours;
    int cyan = 0, green = 0;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            colours.insert (c.getARGB());
            cyan += (c.getRed() < 60 && c.getGreen() > 150 && c.getBlue() > 200) ? 1 : 0;
            green += (c.getRed() < 80 && c.getGreen() > 120 && c.getBlue() < 80) ? 1 : 0;
        }
    }

    EXPECT_GT (colours.size(), 500u) << "a window of " << area.toString();
    EXPECT_GT (cyan, 2000) << "the waveform history";
    EXPECT_GT (green, 100) << "the switched-on buttons";

    window.reset();
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
    instance->releaseResources();
}
} // namespace
