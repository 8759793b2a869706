/*
 * Supplies the fonts and the drawing of buttons, bubbles, popup menus, combo boxes and knobs for
 * the components that use this look. JUCE calls these overrides while it lays out or paints a
 * component. The font methods share two typeface members: some build a new face and store it,
 * while the button and alert fonts use the stored one as it stands. Button outline and caption
 * take their colour from one helper, so they change together.
 */
#include "KLookAndFeel.h"

#include "EditorVariant.h"
#include "TypefaceFont.h"

#include <TavimoBinaryData.h>

#include <cmath>

namespace
{
juce::Typeface::Ptr makeInterBold()
{
    return juce::Typeface::createSystemTypefaceFor (BinaryData::InterBold_ttf, (size_t) BinaryData::InterBold_ttfSize);
}

juce::Typeface::Ptr makeNotoSansMonoBold()
{
    return juce::Typeface::createSystemTypefaceFor (BinaryData::NotoSansMonoBold_ttf, (size_t) BinaryData::NotoSansMonoBold_ttfSize);
}

// On gives translucent green, off translucent grey. Only the toggle state counts, so hovering over
// or pressing a button does not change its look until it toggles.
juce::Colour stateColour (const juce::Button& button)
{
    return button.getToggleState() ? juce::Colour::fromFloatRGBA (0.0f, 1.0f, 0.0f, 0.6f)
                                   : juce::Colour::fromFloatRGBA (0.7f, 0.7f, 0.7f, 0.5f);
}
} // namespace

KLookAndFeel::KLookAndFeel()
{
    // Filled here because getTextButtonFont and getAlertWindowMessageFont read this face without
    // building one, and may be the first to be asked.
    defaultTypeface = makeInterBold();
}

KLookAndFeel::~KLookAndFeel() = default;

juce::Typeface::Ptr KLookAndFeel::getTypefaceForFont (const juce::Font&)
{
    defaultTypeface = makeInterBold();
    return defaultTypeface;
}

void KLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight());

    g.setColour (juce::Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, 0.5f));
    g.fillRoundedRectangle (bounds, 3.0f);

    g.setColour (stateColour (button));
    // The 2-pixel stroke is centred on the edge of the bounds, so about 1 pixel of it falls inside
    // the button.
    g.drawRoundedRectangle (bounds, 3.0f, 2.0f);
}

juce::Font KLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    auto font = fontWithTypeface (defaultTypeface);
    font.setHeight (14.0f);
    return font;
}

void KLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (stateColour (button));

    // A button with no width has no room for a caption, so the text layout is skipped.
    if (button.getWidth() > 0)
        g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(), juce::Justification::centred, 1, 0.0f);
}

void KLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&, const juce::Rectangle<float>& body)
{
    g.setColour (greyColour);
    g.fillRoundedRectangle (body, 2.0f);
}

juce::Font KLookAndFeel::getAlertWindowMessageFont()
{
    auto font = fontWithTypeface (defaultTypeface);
    font.setHeight (14.0f);
    return font;
}

void KLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (greyColour);

    if constexpr (EditorVariant::popupMenuHasOutline)
    {
        g.setColour (darkColour.withAlpha (0.6f));
        g.drawRect (0, 0, width, height, 1);
    }
}

juce::Font KLookAndFeel::getPopupMenuFont()
{
    defaultTypeface = makeInterBold();
    return fontWithTypeface (defaultTypeface);
}

void KLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // Square corners when the box sits in a property panel row, which has square cells.
    const auto cornerSize = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 1.0f;

    g.setColour (darkColour);
    g.fillRoundedRectangle (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), cornerSize);

    // The arrow is a V hung from the right edge and the middle row. A box 100 wide and 24 high
    // gives hc = 12 and the points (73, 10), (80, 15) and (87, 10).
    const int hc = height / 2;
    juce::Path arrow;
    arrow.startNewSubPath ((float) (width - 30 + 3), (float) (hc - 2));
    arrow.lineTo ((float) (width - 20), (float) (hc + 3));
    arrow.lineTo ((float) (width - 10 - 3), (float) (hc - 2));

    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (arrow, juce::PathStrokeType (2.0f));
}

juce::Font KLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    defaultTypeface = makeInterBold();
    return fontWithTypeface (defaultTypeface);
}

void KLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

juce::Font KLookAndFeel::getLabelFont (juce::Label&)
{
    // Kept in its own member, so that a label asking for its font does not change the face that
    // buttons and alerts use.
    spareTypeface = makeNotoSansMonoBold();
    return fontWithTypeface (spareTypeface);
}

void KLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float, juce::Slider&)
{
    // The cache keeps the decoded strip between paints, keyed by the data's address.
    const auto strip = juce::ImageCache::getFromMemory (BinaryData::LC05_strip_128x128x128_png, BinaryData::LC05_strip_128x128x128_pngSize);

    // Besides having nothing to draw, an invalid image has width 0, which would make the frame
    // count below a division by zero.
    if (! strip.isValid())
        return;

    // Frames are square and stacked from top to bottom, so the strip's width is also the height of
    // one frame.
    const int frameSize = strip.getWidth();
    const int numFrames = strip.getHeight() / frameSize;

    // Ceiling, so that any movement off the minimum already shows.
    const int frame = (int) std::ceil ((double) (numFrames - 1) * (double) sliderPos);

    // Fits a square into the area, half a pixel in on each side. An area of 79 by 79 at 0, 0 gives
    // radius 39 and side 78, and left and top of -0.5 truncate to 0.
    const float radius = juce::jmin ((float) width * 0.5f, (float) height * 0.5f) - 0.5f;
    const float left = (float) x - 1.0f + (float) width * 0.5f - radius;
    const float top = (float) y - 1.0f + (float) height * 0.5f - radius;
    const int side = 2 * (int) radius;

    // The frame number selects the source rows. With 128 frames, position 0 takes frame 0,
    // position 0.5 takes ceil (63.5) = 64 and position 1 takes frame 127, the last one.
    g.drawImage (strip, (int) left, (int) top, side, side, 0, frame * frameSize, frameSize, frameSize, false);
}

juce::Font KLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    defaultTypeface = makeInterBold();
    return fontWithTypeface (defaultTypeface);
}
