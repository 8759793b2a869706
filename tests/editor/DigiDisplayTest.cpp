/*
 * Paints the text display straight into an image and judges it by its pixels, and checks the
 * message it sends when pressed. Most painting tests set the text or the dim flag, call the paint
 * helper and then measure the result: edge lines, glare, text brightness, text position, or the
 * difference from a separately drawn reference. Glare and edges are white or grey while the text
 * is cyan, and the measurements use this, or an area free of both, to single out the text. The
 * press test works without painting and delivers the pending message itself.
 */
#include "DigiDisplay.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace EditorTestSupport;

namespace
{
const juce::Colour black { 0xff000000 };
const juce::Colour leftEdge { 0xff808080 };
const juce::Colour rightEdge { 0xffb2b2b2 };

// Sets the size before it calls paint() directly, so the image shows the display's state at this
// moment without waiting for a repaint. The same display can be painted again after a change.
juce::Image paintDisplay (DigiDisplay& display, int width, int height)
{
    display.setSize (width, height);
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    display.paint (g);
    return image;
}

// Brightest green in an area: the text's fully inked pixels (cyan at the text alpha over black).
int brightestGreen (const juce::Image& image, juce::Rectangle<int> area)
{
    int best = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::max (best, (int) pixel (image, x, y).getGreen());
    return best;
}

// Bounds of the pixels where text shows: green clearly above red (the glare is white, the edges grey).
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    // Stays empty when no text shows. White and grey have equal green and red, while full ink at
    // alpha 0.9 differs by 0.9 * 0.8 * 255, about 184, so the limit of 30 also admits edge pixels
    // that are roughly a sixth covered.
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 1; x < image.getWidth() - 1; ++x)
            if ((int) pixel (image, x, y).getGreen() - (int) pixel (image, x, y).getRed() > 30)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
    return bounds;
}

TEST (DigiDisplayTest, EmptyDisplayIsBlackWithGlareAndEdgeLines)
{
    DigiDisplay display;
    const int w = 120, h = 40;
    const auto image = paintDisplay (display, w, h);

    for (int y = 0; y < h; ++y)
    {
        ASSERT_EQ (pixel (image, 0, y), leftEdge) << "row " << y;
        ASSERT_EQ (pixel (image, w - 1, y), rightEdge) << "row " << y;
    }

    // The glare: white, alpha 0.3 at the top-left corner falling linearly to 0 where x + y = h,
    // inside the square x 2, y 1, side h - 2; black everywhere else.
    for (int y = 0; y < h; ++y)
    {
        for (int x = 1; x < w - 1; ++x)
        {
            const bool inSquare = x >= 2 && x < h && y >= 1 && y < h - 1;
            // Measured at pixel centres. For x = 3, y = 2 and h = 40 this is 6 / 40 = 0.15, so
            // alpha is 0.3 * 0.85 = 0.255 and the expected level 65.
            const float along = ((float) x + 0.5f + (float) y + 0.5f) / (float) h;
            const float alpha = inSquare ? 0.3f * std::max (0.0f, 1.0f - along) : 0.0f;
            const int expected = (int) std::lround (255.0f * alpha);
            const auto p = pixel (image, x, y);
            ASSERT_EQ (p.getAlpha(), 255) << x << ", " << y;
            ASSERT_NEAR ((int) p.getRed(), expected, 3) << x << ", " << y;
            ASSERT_EQ (p.getRed(), p.getBlue()) << "the glare is white: " << x << ", " << y;
        }
    }

    // The lower-right half of the glare square stays clear.
    EXPECT_EQ (pixel (image, h - 2, h - 3), black);
    EXPECT_EQ (pixel (image, 25, 20), black);
    EXPECT_GT (pixel (image, 3, 2).getRed(), 60);
}

TEST (DigiDisplayTest, LowDisplayHasNoGlareButBothEdges)
{
    // The glare square has side h - 2, which is -1 or 0 at these heights, so nothing of it may
    // appear.
    for (const int h : { 1, 2 })
    {
        SCOPED_TRACE ("height " + juce::String (h));
        DigiDisplay display;
        const auto image = paintDisplay (display, 30, h);

        for (int y = 0; y < h; ++y)
        {
            EXPECT_EQ (pixel (image, 0, y), leftEdge);
            EXPECT_EQ (pixel (image, 29, y), rightEdge);
            for (int x = 1; x < 29; ++x)
                ASSERT_EQ (pixel (image, x, y), black) << x << ", " << y;
        }
    }
}

TEST (DigiDisplayTest, TextAlphaFollowsTheDimFlag)
{
    struct Case
    {
        int dimmed;
        // Brightest green expected. The text colour has full green, so over black a fully inked
        // pixel shows the alpha itself: 0.9 * 255 gives 230, or 0xe6.
        int green;
    };

    // Cyan (0.2, 1, 1) at alpha 0.9 (0xe6) or, for any non-zero flag, 0.6 (0x99), over black.
    const Case cases[] = { { 0, 0xe6 }, { 1, 0x99 }, { 7, 0x99 }, { -1, 0x99 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("dimmed " + juce::String (c.dimmed));
        DigiDisplay display;
        display.dimmed = c.dimmed;
        display.setText ("-88.8");
        const auto image = paintDisplay (display, 100, 30);

        // Covers x from 30 to 98. At height 30 the glare ends at x = 29, and column 99 is the grey
        // right edge, whose green of 178 would outshine dimmed text at 153 and break the ratio of
        // red to green.
        const juce::Rectangle<int> textArea (30, 0, 69, 30);
        EXPECT_NEAR (brightestGreen (image, textArea), c.green, 2);

        // Red is a fifth of green in every text pixel (the glare lies left of this area).
        for (int y = 0; y < 30; ++y)
            for (int x = textArea.getX(); x < textArea.getRight(); ++x)
                ASSERT_NEAR ((int) pixel (image, x, y).getRed(), 0.2 * pixel (image, x, y).getGreen(), 1.5) << x << ", " << y;
    }
}

TEST (DigiDisplayTest, TextIsCentredOnOneLine)
{
    struct Case
    {
        const char* text;
        int width;
    };

    const Case cases[] = { { "-14.2", 50 }, { "N/A", 50 }, { "-14.2", 120 }, { "-123456.7 LUFS and more", 50 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + " in " + juce::String (c.width));
        DigiDisplay display;
        display.setText (c.text);
        const int h = 40;
        const auto ink = inkBounds (paintDisplay (display, c.width, h));

        ASSERT_FALSE (ink.isEmpty());
        EXPECT_NEAR (ink.getCentreX(), c.width / 2, 2);
        EXPECT_NEAR (ink.getCentreY(), h / 2, 2);
        // The upper bound leaves no room for a second line when the long text meets the narrow
        // box; the lower one rejects text made much smaller to fit.
        EXPECT_LE (ink.getHeight(), 16) << "one line of 16-unit text";
        EXPECT_GE (ink.getHeight(), 9);
    }
}

TEST (DigiDisplayTest, TextIsNotoSansMonoBoldAtSixteen)
{
    const auto mono = typefaceFromResource ("NotoSansMono-Bold.ttf");
    ASSERT_NE (mono, nullptr);

    // Texts wide enough to be squeezed into the box, and not.
    for (const auto* text : { "-88.8", "N/A", "-123456.7 LUFS" })
    {
        for (const int dimmed : { 0, 1 })
        {
            SCOPED_TRACE (juce::String (text) + (dimmed != 0 ? ", dimmed" : ""));
            DigiDisplay display;
            display.setText (text);
            // Set after the text here but before it in the dim flag test: either order must work,
            // as long as both come before the paint.
            display.dimmed = dimmed;
            const int w = 120, h = 30;
            const auto image = paintDisplay (display, w, h);

            auto expected = blankImage (w, h);
            {
                juce::Graphics g (expected);
                // The reference holds only background and text, without glare or edge lines, which
                // is why the comparison below leaves out the columns under h and the last one.
                g.fillAll (black);
                g.setFont (fontOf (mono, 16.0f));
                g.setColour (juce::Colour (dimmed != 0 ? 0x9933ffff : 0xe633ffff));
                // The final 0.0f selects JUCE's default limit for horizontal squeezing; it does
                // not permit squeezing without limit. Another value could change how the long text
                // is fitted.
                g.drawFittedText (text, 0, 0, w, h, juce::Justification::centred, 1, 0.0f);
            }

            // Right of the glare square, left of the right edge line.
            for (int y = 0; y < h; ++y)
                for (int x = h; x < w - 1; ++x)
                    ASSERT_LE (difference (pixel (image, x, y), pixel (expected, x, y)), snapshotTolerance) << x << ", " << y;
        }
    }
}

TEST (DigiDisplayTest, SetTextIsShownAtTheNextPaint)
{
    DigiDisplay display;
    const auto before = paintDisplay (display, 50, 16);
    display.setText ("-9.0");
    const auto after = paintDisplay (display, 50, 16);
    EXPECT_FALSE (samePixels (before, after));
    // Without text there is no ink, so the difference between the two images comes from the text
    // that was set.
    EXPECT_TRUE (inkBounds (before).isEmpty());
}

struct CountingListener final : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

TEST (DigiDisplayTest, PressSendsAChangeMessage)
{
    DigiDisplay display;
    display.setSize (50, 16);
    CountingListener listener;
    display.addChangeListener (&listener);

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Built by hand with the right button down, so the message must not depend on a left click.
    const juce::MouseEvent press (source, { 3.0f, 4.0f }, juce::ModifierKeys::rightButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &display, &display, juce::Time::getCurrentTime(), { 3.0f, 4.0f }, juce::Time::getCurrentTime(), 1, false);

    display.mouseDown (press);
    display.mouseDown (press);
    EXPECT_EQ (listener.calls, 0) << "delivered later, on the message thread";
    // Delivers what is waiting right here, so the test needs no running message loop. Both presses
    // came before this point and share one callback.
    display.dispatchPendingMessages();
    EXPECT_EQ (listener.calls, 1) << "pending messages arrive together";
    // The listener is declared after the display and so destroyed first; it has to be unregistered
    // while both still exist.
    display.removeChangeListener (&listener);
}
} // namespace
