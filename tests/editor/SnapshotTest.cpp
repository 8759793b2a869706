/*
 * Draws the editor's display, curve and look-and-feel parts straight into images without opening a
 * window, then hands each finished image on to be written out and compared with its approved
 * picture. The blocks follow one path: backdrop makes the ground, paintAt lays one part after
 * another onto it, and the two checks at the end take the result. Places are fixed by hand, so a
 * part that is added or enlarged must still fit the size given to backdrop.
 */
#include "DigiDisplay.h"
#include "EditorTestSupport.h"
#include "KLookAndFeel.h"
#include "LimiterEngine.h"
#include "WaveTableDisplay.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;

namespace
{
// Snapshots of each component on the editor's dark background, enlarged, for a person to
// look at: build/tests/editor/snapshots-<variant>/*.png; each is also compared at its own size
// with its approved picture in tests/editor/approved. After an intended change of the
// artwork: TAVIMO_APPROVE_SNAPSHOTS=1 ctest --test-dir build -R Snapshot

juce::Image backdrop (int width, int height)
{
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    // The gradient must be set first, because fillAll without a colour fills with the current
    // brush. Both gradient points have x 0, so the shade changes only from top to bottom.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black, 0.0f, 0.0f, juce::Colour (0xff00004c), 0.0f, (float) height, false));
    g.fillAll();
    return image;
}

// Lets paint draw as if the top left corner of area were (0, 0). juce::Image is a counted handle,
// so the by-value parameter shares its pixels with the caller's image, and repeated calls add to
// one picture.
template <typename Paint>
juce::Image paintAt (juce::Image image, juce::Rectangle<int> area, Paint&& paint)
{
    juce::Graphics g (image);
    // The clip comes before setOrigin because area is in whole-image coordinates. The other way
    // round it would be shifted twice: an area at (10, 23) would be clipped from (20, 46).
    g.reduceClipRegion (area);
    g.setOrigin (area.getPosition());
    paint (g);
    return image;
}

TEST (SnapshotTest, WritesAPictureOfEachComponent)
{
    // A fatal check: without a folder the test ends here, before anything is drawn.
    ASSERT_TRUE (snapshotFolder() != juce::File()) << "run with --snapshots=<folder>";

    // The three read-outs as the editor stacks them: input, matched (dimmed), output.
    {
        auto image = backdrop (70, 62);
        const char* texts[] = { "-13.8", "-14.2", "N/A" };
        // The rows start at y 4, 23 and 42, so 3 pixels lie between them and the last ends at 58
        // of 62. A new display per row keeps the dimmed state of the middle one from reaching the
        // third.
        for (int i = 0; i < 3; ++i)
        {
            DigiDisplay display;
            display.setSize (50, 16);
            display.setText (texts[i]);
            display.dimmed = i == 1 ? 1 : 0;
            image = paintAt (image, { 10, 4 + 19 * i, 50, 16 }, [&] (juce::Graphics& g)
                             { display.paint (g); });
        }
        // Both checks are non-fatal, so a failed comparison leaves the picture written and lets
        // the later blocks run.
        EXPECT_TRUE (writeSnapshot (image, "DigiDisplay", 8));
        EXPECT_TRUE (matchesApproved (image, "DigiDisplay"));
    }

    // The clipper curve of the engine's default softness, at the editor's size and larger.
    {
        LimiterEngine engine;
        WaveTableDisplay view;
        // The view gets a plain pointer into the engine's table, so the engine must outlive the
        // painting; declaring it first ensures that.
        view.table = engine.softClipTable.data();
        auto image = backdrop (240, 100);
        view.setSize (64, 36);
        image = paintAt (image, { 8, 32, 64, 36 }, [&] (juce::Graphics& g)
                         { view.paint (g); });
        view.setSize (150, 84);
        image = paintAt (image, { 82, 8, 150, 84 }, [&] (juce::Graphics& g)
                         { view.paint (g); });
        EXPECT_TRUE (writeSnapshot (image, "WaveTableDisplay", 4));
        EXPECT_TRUE (matchesApproved (image, "WaveTableDisplay"));
    }

    KLookAndFeel lookAndFeel;

    // Knobs at the editor's size (79 x 79) for positions 0, 0.25, 0.5, 0.75 and 1.
    {
        auto image = backdrop (5 * 84, 84);
        juce::Slider slider;
        // The position is passed as an argument and the slider itself is never moved, so one
        // slider serves all five knobs. Knob 3 is drawn from x 254 with position 0.75.
        for (int i = 0; i < 5; ++i)
            image = paintAt (image, { 2 + 84 * i, 2, 79, 79 }, [&] (juce::Graphics& g)
                             { lookAndFeel.drawRotarySlider (g, 0, 0, 79, 79, 0.25f * (float) i, 0.0f, 0.0f, slider); });
        EXPECT_TRUE (writeSnapshot (image, "KLookAndFeel-knobs", 3));
        EXPECT_TRUE (matchesApproved (image, "KLookAndFeel-knobs"));
    }

    // Buttons off and on, a value bubble, a combo box and a popup menu background.
    {
        auto image = backdrop (300, 110);
        const std::pair<const char*, bool> buttons[] = { { "O/S", false }, { "Compress", true }, { "Clip", true }, { "Auto", false } };
        int x = 8;
        for (const auto& [text, on] : buttons)
        {
            juce::TextButton button (text);
            // Wrapping the text in juce::String compares characters; two plain char pointers would
            // compare addresses. The buttons start at x 8, 54, 136 and 182.
            const int width = juce::String (text) == "Compress" ? 72 : 36;
            button.setBounds (0, 0, width, 20);
            button.setToggleState (on, juce::dontSendNotification);
            image = paintAt (image, { x, 8, width, 20 }, [&] (juce::Graphics& g)
                             {
                                 lookAndFeel.drawButtonBackground (g, button, {}, false, false);
                                 lookAndFeel.drawButtonText (g, button, false, false); });
            x += width + 10;
        }

        juce::Slider slider;
        image = paintAt (image, { 8, 40, 60, 24 }, [&] (juce::Graphics& g)
                         {
                             struct Bubble final : public juce::BubbleComponent
                             {
                                 void getContentSize (int& w, int& h) override { w = h = 0; }
                                 void paintContent (juce::Graphics&, int, int) override {}
                             } bubble;
                             // The tip at y 30 lies below the 24-pixel area, so whatever is drawn
                             // beyond the body's lower edge is cut off by the clip in paintAt.
                             lookAndFeel.drawBubble (g, bubble, { 30.0f, 30.0f }, { 0.0f, 0.0f, 60.0f, 24.0f });
                             g.setColour (lookAndFeel.findColour (juce::Slider::textBoxTextColourId));
                             g.setFont (lookAndFeel.getSliderPopupFont (slider));
                             g.drawText ("-6.0 dB", 0, 0, 60, 24, juce::Justification::centred); });

        juce::ComboBox box;
        // Makes box.findColour below resolve through this look-and-feel, not the default one.
        box.setLookAndFeel (&lookAndFeel);
        box.setSize (120, 26);
        image = paintAt (image, { 80, 40, 120, 26 }, [&] (juce::Graphics& g)
                         {
                             lookAndFeel.drawComboBox (g, 120, 26, false, 0, 0, 120, 26, box);
                             g.setColour (box.findColour (juce::ComboBox::textColourId));
                             g.setFont (lookAndFeel.getComboBoxFont (box));
                             g.drawText ("2x oversampling", 6, 0, 90, 26, juce::Justification::centredLeft); });
        // Drops the box's reference, so that none is left when the look-and-feel is destroyed.
        box.setLookAndFeel (nullptr);

        image = paintAt (image, { 210, 40, 80, 60 }, [&] (juce::Graphics& g)
                         {
                             lookAndFeel.drawPopupMenuBackground (g, 80, 60);
                             g.setColour (lookAndFeel.findColour (juce::PopupMenu::textColourId));
                             g.setFont (lookAndFeel.getPopupMenuFont());
                             g.drawText ("Copy", 8, 6, 64, 20, juce::Justification::centredLeft);
                             g.drawText ("Paste", 8, 30, 64, 20, juce::Justification::centredLeft); });
        EXPECT_TRUE (writeSnapshot (image, "KLookAndFeel-controls", 3));
        EXPECT_TRUE (matchesApproved (image, "KLookAndFeel-controls"));
    }
}
} // namespace
