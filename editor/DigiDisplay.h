#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A small LCD-style read-out: one line of centred cyan text in the embedded monospaced
    font on a black box, with a faint glare at its left end and a thin grey line on each
    side. A press anywhere on it sends a change message.

    Everything runs on the message thread.
*/
class DigiDisplay final : public juce::Component
    , public juce::ChangeBroadcaster
{
public:
    DigiDisplay();
    ~DigiDisplay() override;

    /** Sets the text to show; the caller repaints. Message thread. */
    void setText (juce::String newText);

    /** Sends a change message, whatever the button, position or modifiers. Message thread. */
    void mouseDown (const juce::MouseEvent&) override;

    /** Message thread. */
    void paint (juce::Graphics&) override;

    /** Nothing to lay out. Message thread. */
    void resized() override;

    /** Non-zero: the text is drawn at alpha 0.6 instead of 0.9. Written by the owner, message thread. */
    int dimmed = 0;

private:
    juce::Typeface::Ptr monoTypeface;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DigiDisplay)
};
