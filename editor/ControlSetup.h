#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** A knob with the attachment that binds it to its parameter. The attachment is declared
    second, so it goes before the knob it points at. */
struct AttachedSlider
{
    juce::Slider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

/** A toggle button with the attachment that binds it to its parameter; as for AttachedSlider,
    the attachment goes first. */
struct AttachedButton
{
    juce::TextButton button;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
};

/** Adds the knob to the parent (in front, shown or hidden), gives it the editor's rotary style,
    value popup and look-and-feel, and binds it to the parameter. Message thread. */
void setupSlider (AttachedSlider& pair,
                  bool visible,
                  juce::Component& parent,
                  juce::AudioProcessorValueTreeState& state,
                  juce::LookAndFeel* lookAndFeel,
                  juce::String parameterID);

/** Adds the button to the parent (in front, shown or hidden), makes it a toggle with the given
    text and listener, and binds it to the parameter. The listener is added first, so the
    attachment's initial value already reaches it. Message thread. */
void setupButton (AttachedButton& pair,
                  bool visible,
                  juce::Component& parent,
                  juce::Button::Listener* listener,
                  juce::AudioProcessorValueTreeState& state,
                  juce::LookAndFeel* lookAndFeel,
                  juce::String buttonText,
                  juce::String parameterID);

/** Sets a square of the given side (pixels) centred on the point; each edge truncated toward zero. Message thread. */
void placeCentredSquare (juce::Component& component, float centreX, float centreY, float side);

/** Sets a rectangle of the given size (pixels) centred on the point; each edge truncated toward zero. Message thread. */
void placeCentred (juce::Component& component, float centreX, float centreY, float width, float height);
