/*
 * Draws buttons, bubbles, menus, combo boxes and knobs through a KLookAndFeel into blank images
 * and compares the resulting pixels with expected colours or with a second drawing. The draw
 * helpers create the image, call the look-and-feel and return the result, so a test reads finished
 * pixels. Expected colours are built by blending a translucent state colour over its fill. Font
 * tests instead follow the typeface held in defaultTypeface, which font requests replace. The
 * fixture builds a new look-and-feel for each test, so typeface changes do not leak between tests.
 */
#include "KLookAndFeel.h"
#include "EditorTestSupport.h"
#include "EditorVariant.h"

#include <TavimoBinaryData.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace EditorTestSupport;

namespace
{
// Colours are 0xAARRGGBB. The fill and both state colours are translucent, so what lands in an
// image depends on what was drawn below them; dark and grey are opaque and can be compared
// directly.
const juce::Colour buttonFill { 0x80000000 };
const juce::Colour stateOn { 0x9900ff00 };
const juce::Colour stateOff { 0x80b2b2b2 };
const juce::Colour dark { 0xff212121 };
const juce::Colour grey { 0xff616161 };

// Decodes the embedded PNG anew on each call. A failed decode gives an invalid image, so callers
// assert isValid() before they divide by its width or cut frames from it.
juce::Image decodedStrip()
{
    return juce::ImageFileFormat::loadFrom (BinaryData::LC05_strip_128x128x128_png, (size_t) BinaryData::LC05_strip_128x128x128_pngSize);
}

// Frames are squares stacked from top to bottom, with the strip's width as their side: in a strip
// 128 wide, frame 39 starts at row 39 * 128 = 4992. The clipped image refers to the strip's pixels
// and does not copy them.
juce::Image frameOf (const juce::Image& strip, int frame)
{
    const int side = strip.getWidth();
    return strip.getClippedImage ({ 0, frame * side, side, side });
}

class KLookAndFeelTest : public testing::Test
{
protected:
    KLookAndFeel lookAndFeel;
};

//==============================================================================
TEST_F (KLookAndFeelTest, FreshObjectHasItsColoursAndTheUntouchedDarkScheme)
{
    EXPECT_EQ (lookAndFeel.darkColour, dark);
    EXPECT_EQ (lookAndFeel.greyColour, grey);
    EXPECT_TRUE (lookAndFeel.getCurrentColourScheme() == juce::LookAndFeel_V4::getDarkColourScheme());
    EXPECT_EQ (lookAndFeel.findColour (juce::ComboBox::arrowColourId), juce::LookAndFeel_V4().findColour (juce::ComboBox::arrowColourId));
    // An assertion that ends the test on null, because the next check dereferences the pointer.
    ASSERT_NE (lookAndFeel.defaultTypeface, nullptr);
    EXPECT_EQ (lookAndFeel.defaultTypeface->getName(), "Inter");
    // Empty in a fresh object; it holds the Noto Sans Mono face once a label font has been
    // requested.
    EXPECT_EQ (lookAndFeel.spareTypeface, nullptr);
}

TEST_F (KLookAndFeelTest, TypefaceForAnyFontIsANewInterBold)
{
    // The last is what juce::Font() makes.
    const juce::Font requests[] = { makeFont (juce::Font::getDefaultSerifFontName(), 30.0f, juce::Font::italic),
                                    makeFont (juce::Font::getDefaultMonospacedFontName(), 9.0f, juce::Font::plain),
                                    makeFont ("Lexend Deca", 14.0f, juce::Font::bold | juce::Font::underlined),
                                    makeFont (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain) };

    // Null at first, so the inequality below has no force in the first round. Holding the pointer
    // also keeps the earlier typeface alive; if it were freed, a new one could be allocated at the
    // same address and look like the same object.
    juce::Typeface::Ptr previous;

    for (const auto& font : requests)
    {
        SCOPED_TRACE (font.getTypefaceName() + " " + font.getTypefaceStyle());
        const auto face = lookAndFeel.getTypefaceForFont (font);
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), "Inter");
        EXPECT_EQ (face->getStyle(), "Bold");
        // The returned face is also the one now stored in the member, so a request has a side
        // effect: it replaces defaultTypeface.
        EXPECT_EQ (face.get(), lookAndFeel.defaultTypeface.get());
        EXPECT_NE (face.get(), previous.get()) << "every call makes its own typeface";
        previous = face;
    }
}

TEST_F (KLookAndFeelTest, FontGettersGiveTheirFacesAtHeight14)
{
    juce::TextButton button;
    juce::ComboBox box;
    juce::Slider slider;
    juce::Label label;
    // The label gets a font that differs in family, height and style from the expected result, so
    // a getter that passed on the label's own font would fail.
    label.setFont (makeFont (juce::Font::getDefaultSerifFontName(), 40.0f, juce::Font::italic));

    struct Case
    {
        const char* name;
        // The getter runs inside the loop, under the trace with its case name. The lambdas capture
        // the components above by reference, so those must be declared first and outlive the
        // table.
        std::function<juce::Font()> get;
        const char* family;
    };

    const Case cases[] = {
        { "text button, height 0", [&]
          { return lookAndFeel.getTextButtonFont (button, 0); },
          "Inter" },
        { "text button, height 100", [&]
          { return lookAndFeel.getTextButtonFont (button, 100); },
          "Inter" },
        { "alert message", [&]
          { return lookAndFeel.getAlertWindowMessageFont(); },
          "Inter" },
        { "popup menu", [&]
          { return lookAndFeel.getPopupMenuFont(); },
          "Inter" },
        { "combo box", [&]
          { return lookAndFeel.getComboBoxFont (box); },
          "Inter" },
        { "slider popup", [&]
          { return lookAndFeel.getSliderPopupFont (slider); },
          "Inter" },
        { "label", [&]
          { return lookAndFeel.getLabelFont (label); },
          "Noto Sans Mono" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto font = c.get();
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
        ASSERT_NE (font.getTypefacePtr(), nullptr);
        EXPECT_EQ (font.getTypefacePtr()->getName(), c.family);
        EXPECT_EQ (font.getTypefacePtr()->getStyle(), "Bold");
    }

    // Read after the loop, since the label case is what is expected to leave its face here.
    ASSERT_NE (lookAndFeel.spareTypeface, nullptr);
    EXPECT_EQ (lookAndFeel.spareTypeface->getName(), "Noto Sans Mono");
}

TEST_F (KLookAndFeelTest, PopupMenuFontsKeepTheirOwnTypefaceAfterTheNextCall)
{
    // Fonts share ownership of their typeface by reference count. The second call replaces the
    // face in the member, and the first font must then keep its own face alive.
    const auto first = lookAndFeel.getPopupMenuFont();
    const auto second = lookAndFeel.getPopupMenuFont();
    EXPECT_NE (first.getTypefacePtr().get(), second.getTypefacePtr().get());
    EXPECT_EQ (second.getTypefacePtr().get(), lookAndFeel.defaultTypeface.get());

    // The first font still draws after its typeface has left defaultTypeface.
    auto image = blankImage (60, 20);
    {
        // The inner block destroys the Graphics before the pixels are read, so the drawing is
        // complete by then.
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (first);
        g.drawSingleLineText ("Menu", 2, 15);
    }

    // Counts pixels more than half covered. The limit of 20 shows that glyphs were drawn without
    // depending on how the font is rasterised.
    int inked = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            inked += pixel (image, x, y).getAlpha() > 128 ? 1 : 0;

    EXPECT_GT (inked, 20);
}

//==============================================================================
// Buttons: the fill, outline and caption colours follow the toggle state only.

juce::Image drawButton (KLookAndFeel& lookAndFeel, juce::TextButton& button, bool highlighted, bool down)
{
    // The image takes the button's size, so bounds must be set before this is called. The
    // background goes first because the caption blends over it.
    auto image = blankImage (button.getWidth(), button.getHeight());
    juce::Graphics g (image);
    // Red is a decoy for the background colour argument: the tests expect buttonFill, so a
    // look-and-feel that used the argument would fail.
    lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
    lookAndFeel.drawButtonText (g, button, highlighted, down);
    return image;
}

// The pixel of the caption that lies furthest from the plain fill: a fully inked one.
juce::Colour strongestInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    // Starting from the background means an area without ink returns the background itself, at
    // difference 0. Callers use that to prove that an area is empty. The area must leave out the
    // outline, which would otherwise count as ink.
    juce::Colour best = background;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (difference (pixel (image, x, y), background) > difference (best, background))
                best = pixel (image, x, y);

    return best;
}

TEST_F (KLookAndFeelTest, ButtonColoursFollowTheToggleState)
{
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        juce::TextButton button ("I");
        button.setBounds (0, 0, 72, 20);
        button.setToggleState (on, juce::dontSendNotification);
        const auto state = on ? stateOn : stateOff;
        const auto image = drawButton (lookAndFeel, button, false, false);

        // Fill inside, away from the caption and the outline.
        EXPECT_LE (difference (pixel (image, 8, 10), buttonFill), 1);
        EXPECT_LE (difference (pixel (image, 63, 10), buttonFill), 1);

        // The outline is centred on the edge: its inner half covers the first pixel row and column.
        const auto edge = over (state, buttonFill);
        for (const auto& p : { juce::Point<int> (0, 10), juce::Point<int> (71, 10), juce::Point<int> (36, 0), juce::Point<int> (30, 19) })
        {
            SCOPED_TRACE (p.toString());
            EXPECT_LE (difference (pixel (image, p.x, p.y), edge), 3);
        }

        // The caption, centred, in the state colour: its most inked pixel is the state colour
        // at some coverage over the fill, and the coverage that explains its alpha must also
        // explain its colour.
        const auto ink = strongestInk (image, { 28, 3, 16, 14 }, buttonFill);
        // Undoes the blend. Ink of alpha a over a fill of alpha B gives A = a + B * (1 - a), hence
        // a = (A - B) / (1 - B). For the on state at full coverage, B is 0.502 and A is 0.6 +
        // 0.502 * 0.4 = 0.801, which gives back 0.6.
        const float inkAlpha = (ink.getFloatAlpha() - buttonFill.getFloatAlpha()) / (1.0f - buttonFill.getFloatAlpha());
        // Dividing by the state's own alpha leaves the glyph coverage: 0.6 / 0.6 = 1 for a fully
        // inked pixel. Thin strokes may miss full coverage, so more than 0.6 is enough.
        EXPECT_GT (inkAlpha / state.getFloatAlpha(), 0.6f) << ink.toString();
        EXPECT_LE (difference (ink, over (state.withAlpha (inkAlpha), buttonFill)), 3) << ink.toString();
        EXPECT_LE (difference (strongestInk (image, { 2, 2, 20, 16 }, buttonFill), buttonFill), 1) << "nothing left of the centred caption";
    }
}

TEST_F (KLookAndFeelTest, ButtonLooksTheSameHoveredPressedOrDisabled)
{
    juce::TextButton button ("Compress");
    button.setBounds (0, 0, 72, 20);
    button.setToggleState (true, juce::dontSendNotification);
    const auto plain = drawButton (lookAndFeel, button, false, false);

    EXPECT_TRUE (samePixels (plain, drawButton (lookAndFeel, button, true, false)));
    EXPECT_TRUE (samePixels (plain, drawButton (lookAndFeel, button, true, true)));
    // Disabling comes last because it stays in force on the button; the two comparisons above need
    // it enabled like the reference image.
    button.setEnabled (false);
    EXPECT_TRUE (samePixels (plain, drawButton (lookAndFeel, button, false, true)));
}

TEST_F (KLookAndFeelTest, ButtonOfWidthZeroDrawsNoCaption)
{
    juce::TextButton button ("Bypass");
    button.setBounds (0, 0, 0, 20);
    auto image = blankImage (40, 20);
    {
        // Calls drawButtonText directly, as drawButton would make an image of width 0. The canvas
        // is wider than the button, so a caption drawn despite the zero width would show up.
        juce::Graphics g (image);
        lookAndFeel.drawButtonText (g, button, false, false);
    }
    EXPECT_TRUE (samePixels (image, blankImage (40, 20)));
}

TEST_F (KLookAndFeelTest, TooWideCaptionIsFittedIntoOneLine)
{
    // The text is far too wide for 30 pixels, and a height of 40 has room for more than one line.
    // A single centred line of 14 takes roughly rows 13 to 26.
    juce::TextButton button ("Unmatched output");
    button.setBounds (0, 0, 30, 40);
    const auto image = drawButton (lookAndFeel, button, false, false);

    // One line of 14-unit text: rows well above and below the centre line carry no ink.
    for (int y : { 4, 5, 34, 35 })
        for (int x = 3; x < 27; ++x)
            ASSERT_LE (difference (pixel (image, x, y), buttonFill), 1) << x << ", " << y;

    // Guards against an empty result: without it, a button that dropped its caption altogether
    // would pass the row checks above.
    EXPECT_GT (difference (strongestInk (image, { 2, 12, 26, 16 }, buttonFill), buttonFill), 40);
}

//==============================================================================
struct TestBubble final : public juce::BubbleComponent
{
    // Both overrides exist because the base class declares them pure virtual. The test hands
    // drawBubble its body rectangle directly, so the content size plays no part.
    void getContentSize (int& w, int& h) override { w = h = 10; }
    void paintContent (juce::Graphics&, int, int) override {}
};

TEST_F (KLookAndFeelTest, BubbleIsAGreyRoundedBoxWithoutArrow)
{
    TestBubble bubble;
    auto image = blankImage (60, 40);
    {
        juce::Graphics g (image);
        // The body covers rows 5 to 24 and the tip lies below it at y = 38, so an arrow would
        // leave pixels in the rows from 25 on that are checked below.
        lookAndFeel.drawBubble (g, bubble, { 30.0f, 38.0f }, { 10.0f, 5.0f, 40.0f, 20.0f });
    }

    EXPECT_EQ (pixel (image, 30, 15), grey);
    EXPECT_EQ (pixel (image, 10, 15), grey);
    EXPECT_LT (pixel (image, 10, 5).getAlpha(), 200) << "rounded corner";
    EXPECT_GT (pixel (image, 10, 5).getAlpha(), 0);

    // Nothing towards the tip and no outline around the body.
    for (int y = 25; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ (pixel (image, x, y).getAlpha(), 0) << x << ", " << y;
    // One pixel left of the body. An outline stroked along the edge would spill half its width
    // into this column.
    EXPECT_EQ (pixel (image, 9, 15).getAlpha(), 0);
}

TEST_F (KLookAndFeelTest, PopupMenuOutlineBelongsToTheWindowsBuildOnly)
{
    // Stops the test if the variant is unset, because the expected edge below would then silently
    // fall back to the macOS one.
    ASSERT_TRUE (variant() == "windows" || variant() == "macos") << "run with --variant=";
    EXPECT_EQ (EditorVariant::isMacOS, variant() == "macos") << "the build definition and the configured variant disagree";

    auto image = blankImage (100, 60);
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuBackground (g, 100, 60);
    }

    // On Windows the outline is 60 percent opaque (0x99 / 0xff) over the grey: each channel
    // becomes 0.6 * 33 + 0.4 * 97, about 59, clearly darker than the plain 97. Elsewhere the edge
    // is just the fill.
    const auto edge = variant() == "windows" ? over (juce::Colour (0x99212121), grey) : grey;

    for (const auto& p : { juce::Point<int> (0, 30), juce::Point<int> (99, 30), juce::Point<int> (50, 0), juce::Point<int> (50, 59), juce::Point<int> (0, 0) })
    {
        SCOPED_TRACE (p.toString());
        EXPECT_LE (difference (pixel (image, p.x, p.y), edge), 1);
    }

    // One pixel further in, the fill must be untouched, which limits the outline to a width of one
    // pixel.
    for (const auto& p : { juce::Point<int> (1, 30), juce::Point<int> (98, 30), juce::Point<int> (50, 1), juce::Point<int> (50, 30) })
    {
        SCOPED_TRACE (p.toString());
        EXPECT_EQ (pixel (image, p.x, p.y), grey);
    }
}

//==============================================================================
// Combo box: flat dark fill and a stroked arrow through three fixed points.

juce::Image drawBox (KLookAndFeel& lookAndFeel, juce::ComboBox& box)
{
    // The box must have its size before this call. The button area passed on covers the whole box.
    auto image = blankImage (box.getWidth(), box.getHeight());
    juce::Graphics g (image);
    lookAndFeel.drawComboBox (g, box.getWidth(), box.getHeight(), false, 0, 0, box.getWidth(), box.getHeight(), box);
    return image;
}

// How much of the arrow colour (white) shows in the 2 x 2 pixels around a point.
int arrowInkNear (const juce::Image& image, juce::Point<float> p)
{
    int best = 0;
    // Pixel centres lie at half coordinates, so subtracting and adding 0.5 before rounding down
    // finds the pixels on both sides of the point. For (80, 18) these are columns 79 and 80 and
    // rows 17 and 18. Green stands for brightness, so the box needs a white arrow; full white over
    // dark would give 255 - 33 = 222.
    for (int y = (int) std::floor (p.y - 0.5f); y <= (int) std::floor (p.y + 0.5f); ++y)
        for (int x = (int) std::floor (p.x - 0.5f); x <= (int) std::floor (p.x + 0.5f); ++x)
            best = std::max (best, (int) pixel (image, x, y).getGreen() - (int) dark.getGreen());
    return best;
}

TEST_F (KLookAndFeelTest, ComboBoxArrowRunsThroughItsThreePoints)
{
    struct Case
    {
        int width, height;
        juce::Point<float> left, tip, right;
    };

    // The tip lies 20 from the right edge and the ends 7 to either side of it. Vertically the
    // points are height / 2 - 2 and height / 2 + 3 with integer division: height 25 gives 12,
    // hence 10 and 15, while 30 and 31 both give 15, hence 13 and 18.
    const Case cases[] = { { 100, 30, { 73, 13 }, { 80, 18 }, { 87, 13 } },
                           { 100, 25, { 73, 10 }, { 80, 15 }, { 87, 10 } },
                           { 160, 31, { 133, 13 }, { 140, 18 }, { 147, 13 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        juce::ComboBox box;
        // The box refers to the look-and-feel without owning it, so it is detached again at the
        // end of the round.
        box.setLookAndFeel (&lookAndFeel);
        box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
        box.setSize (c.width, c.height);
        const auto image = drawBox (lookAndFeel, box);

        // The ends are sampled one pixel inwards, where the stroke is whole. Each leg drops 5 over
        // 7 pixels, about 0.7 per pixel, so that offset stays on the line.
        for (const auto& p : { c.left + juce::Point<float> (1.0f, 0.7f), c.tip, c.right + juce::Point<float> (-1.0f, 0.7f), (c.left + c.tip) * 0.5f, (c.tip + c.right) * 0.5f })
        {
            SCOPED_TRACE ("on the arrow at " + p.toString());
            EXPECT_GT (arrowInkNear (image, p), 120);
        }

        // The point above the tip lies between the legs, so a filled triangle would fail here; the
        // others catch an arrow that is too long or too low.
        for (const auto& p : { c.tip - juce::Point<float> (0.0f, 4.0f), c.left - juce::Point<float> (4.0f, 0.0f), c.right + juce::Point<float> (4.0f, 0.0f), c.tip + juce::Point<float> (0.0f, 4.0f) })
        {
            SCOPED_TRACE ("off the arrow at " + p.toString());
            EXPECT_EQ (arrowInkNear (image, p), 0);
        }

        EXPECT_EQ (pixel (image, 20, c.height / 2), dark);
        box.setLookAndFeel (nullptr);
    }
}

TEST_F (KLookAndFeelTest, ComboBoxArrowIsFaintWhenDisabled)
{
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
    box.setSize (100, 30);

    // Pixel (76, 15) has its centre on the arrow's first leg, so the 2-wide stroke covers it fully.
    EXPECT_LE (difference (pixel (drawBox (lookAndFeel, box), 76, 15), over (juce::Colour (0xe6ffffff), dark)), 2);
    box.setEnabled (false);
    // Disabling cuts the arrow's opacity from 0.9 (0xe6) to 0.2 (0x33). Over the dark fill a
    // channel drops from about 233 to about 77.
    EXPECT_LE (difference (pixel (drawBox (lookAndFeel, box), 76, 15), over (juce::Colour (0x33ffffff), dark)), 2);
    box.setLookAndFeel (nullptr);
}

TEST_F (KLookAndFeelTest, ComboBoxCornersAreSquareInsideAChoicePropertyComponent)
{
    juce::Value value (juce::var (1));
    juce::ChoicePropertyComponent property (value, "choice", { "a", "b" }, { juce::var (1), juce::var (2) });
    // A plain component between the property and the box, so that looking at the box's direct
    // parent is not enough to find the property component.
    juce::Component row;
    property.addAndMakeVisible (row);

    juce::ComboBox nested, alone;
    row.addAndMakeVisible (nested);

    for (auto* box : { &nested, &alone })
    {
        box->setLookAndFeel (&lookAndFeel);
        box->setSize (100, 30);
    }

    EXPECT_EQ (pixel (drawBox (lookAndFeel, nested), 0, 0), dark) << "square corner, two levels below the property component";
    // With no property component above it, the corner pixel is partly covered: its alpha lies
    // between nothing and the opaque fill of the nested box.
    const auto corner = pixel (drawBox (lookAndFeel, alone), 0, 0);
    EXPECT_LT (corner.getAlpha(), 250) << "rounded corner of size 1";
    EXPECT_GT (corner.getAlpha(), 100);

    for (auto* box : { &nested, &alone })
        box->setLookAndFeel (nullptr);
}

TEST_F (KLookAndFeelTest, ComboBoxLabelSpansTheBoxInInterBold)
{
    juce::ComboBox box;
    box.setSize (120, 26);
    juce::Label label;
    lookAndFeel.positionComboBoxText (box, label);
    // The label starts at (1, 1), keeps the box's full width of 120 and loses 2 in height: 26 - 2
    // = 24.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 120, 24));
    ASSERT_NE (label.getFont().getTypefacePtr(), nullptr);
    EXPECT_EQ (label.getFont().getTypefacePtr()->getName(), "Inter");
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f);
}

//==============================================================================
// Knobs: one frame of the strip, picked by ceiling and scaled into a centred square.

juce::Image drawKnob (KLookAndFeel& lookAndFeel, juce::Rectangle<int> imageSize, juce::Rectangle<int> area, float position)
{
    // The slider is a plain default one and the angles are fixed, so among the results the frame
    // can vary with position alone. The image size is separate from the area, which lets a test
    // see drawing outside the area.
    juce::Slider slider;
    auto image = blankImage (imageSize.getWidth(), imageSize.getHeight());
    juce::Graphics g (image);
    lookAndFeel.drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), position, 0.0f, 1.0f, slider);
    return image;
}

TEST_F (KLookAndFeelTest, KnobPositionPicksItsFrameByCeiling)
{
    const auto strip = decodedStrip();
    ASSERT_TRUE (strip.isValid());
    ASSERT_EQ (strip.getHeight() / strip.getWidth(), 128);

    struct Case
    {
        float position;
        int frame;
    };

    // The frame is the ceiling of position * 127, as 127 is the last index. 0.3 gives 38.1 and so
    // 39, where rounding would give 38; 0.5 gives 63.5 and so 64, where truncation would give 63.
    // Even 0.002, at 0.254, already leaves frame 0.
    const Case cases[] = { { 0.0f, 0 }, { 0.004f, 1 }, { 0.5f, 64 }, { 1.0f, 127 }, { 0.25f, 32 }, { 0.999f, 127 }, { 0.002f, 1 }, { 0.3f, 39 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("position " + juce::String (c.position));

        // A 130 x 130 area gives a destination of exactly one frame (0, 0, 128, 128): no scaling.
        const auto drawn = drawKnob (lookAndFeel, { 128, 128 }, { 0, 0, 130, 130 }, c.position);

        // Searches the whole strip instead of comparing with the expected frame alone, so a
        // failure reports which frame was drawn; -1 means that none matched.
        int matched = -1;
        for (int frame = 0; frame < 128 && matched < 0; ++frame)
            if (samePixels (drawn, frameOf (strip, frame).createCopy()))
                matched = frame;

        EXPECT_EQ (matched, c.frame);
    }
}

TEST_F (KLookAndFeelTest, KnobFrameGoesIntoASquareCentredOnePixelUpAndLeft)
{
    const auto strip = decodedStrip();
    ASSERT_TRUE (strip.isValid());

    struct Case
    {
        juce::Rectangle<int> area, destination;
    };

    // The side is the shorter side of the area less 2. In the second case a centred square of 80
    // would start at (20, 20), and the frame goes to (19, 19). Areas that start at 0 keep 0
    // instead of -1, and an odd 79 gives 78, just as 80 does.
    const Case cases[] = { { { 0, 0, 60, 60 }, { 0, 0, 58, 58 } },
                           { { 10, 20, 100, 80 }, { 19, 19, 78, 78 } },
                           { { 0, 0, 79, 79 }, { 0, 0, 78, 78 } },
                           { { 5, 3, 40, 90 }, { 4, 27, 38, 38 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("area " + c.area.toString());
        // Larger than the areas in the table, so the comparison also covers the pixels around the
        // knob.
        const juce::Rectangle<int> canvas (0, 0, 130, 130);
        const auto drawn = drawKnob (lookAndFeel, canvas, c.area, 0.5f);

        auto expected = blankImage (canvas.getWidth(), canvas.getHeight());
        {
            juce::Graphics g (expected);
            // Position 0.5 selects frame 64, whose rows start at 64 * 128. The reference is scaled
            // by the same kind of drawing call, which is why an exact comparison can hold.
            g.drawImage (strip, c.destination.getX(), c.destination.getY(), c.destination.getWidth(), c.destination.getHeight(), 0, 64 * 128, 128, 128, false);
        }

        EXPECT_TRUE (samePixels (drawn, expected));
    }
}
} // namespace
