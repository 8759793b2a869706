#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor's look: the embedded fonts in place of the system's, flat dark and grey
    fills, rounded toggle buttons that show their state by the colour of outline and
    caption, and knobs drawn from a film strip.

    Everything runs on the message thread. No typeface is cached: each font request
    that makes one builds it anew from the embedded data.
*/
class KLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    KLookAndFeel();
    ~KLookAndFeel() override;

    /** Inter Bold, whatever family, style or height the font asks for. Message thread. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** A translucent black rounded box with an outline in the state colour. Message thread. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The current default typeface at height 14, for any button height. Message thread. */
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    /** The caption, fitted into one line over the whole button, in the state colour. Message thread. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** A flat grey rounded box without an arrow. Message thread. */
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;

    /** The current default typeface at height 14. Message thread. */
    juce::Font getAlertWindowMessageFont() override;

    /** A flat grey fill; on Windows with a 1-pixel dark outline. Message thread. */
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    /** A new Inter Bold typeface at the default height. Message thread. */
    juce::Font getPopupMenuFont() override;

    /** A flat dark box with a stroked arrow near its right end. Message thread. */
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    /** A new Inter Bold typeface at the default height. Message thread. */
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    /** The label spans the whole box, over the arrow. Message thread. */
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    /** A new Noto Sans Mono Bold typeface at the default height. Message thread. */
    juce::Font getLabelFont (juce::Label&) override;

    /** One frame of the knob film strip, picked by the position (0..1). Message thread. */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** A new Inter Bold typeface at the default height. Message thread. */
    juce::Font getSliderPopupFont (juce::Slider&) override;

    /** The face of every font here but the label font; replaced by each call that makes a new one. */
    juce::Typeface::Ptr defaultTypeface;

    /** The label font's face; null until the first getLabelFont. */
    juce::Typeface::Ptr spareTypeface;

    /** Combo-box fill, and the popup-menu outline at alpha 0.6. */
    juce::Colour darkColour { 0xff212121 };

    /** Value-bubble and popup-menu fill. */
    juce::Colour greyColour { 0xff616161 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KLookAndFeel)
};
