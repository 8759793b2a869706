/*
 * Prepares the editor's knobs and buttons and places components around a centre point. Each setup
 * call adds the control to its parent and configures it, and only then creates the attachment that
 * ties it to its parameter, replacing any attachment the pair held. The placing functions touch
 * nothing but the bounds, so they can run before or after the setup.
 */
#include "ControlSetup.h"

void setupSlider (AttachedSlider& pair,
                  bool visible,
                  juce::Component& parent,
                  juce::AudioProcessorValueTreeState& state,
                  juce::LookAndFeel* lookAndFeel,
                  juce::String parameterID)
{
    auto& slider = pair.slider;

    if (visible)
        parent.addAndMakeVisible (slider, -1);
    else
        parent.addChildComponent (slider, -1);

    slider.setPopupDisplayEnabled (true, true, &parent, 1000);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setLookAndFeel (lookAndFeel);
    // Comes last because creating the attachment sets the slider's range and value from the
    // parameter. It refers to the slider itself, so the pair must stay at its address.
    pair.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, slider);
}

void setupButton (AttachedButton& pair,
                  bool visible,
                  juce::Component& parent,
                  juce::Button::Listener* listener,
                  juce::AudioProcessorValueTreeState& state,
                  juce::LookAndFeel* lookAndFeel,
                  juce::String buttonText,
                  juce::String parameterID)
{
    auto& button = pair.button;

    if (visible)
        parent.addAndMakeVisible (button, -1);
    else
        parent.addChildComponent (button, -1);

    button.setLookAndFeel (lookAndFeel);
    button.setButtonText (buttonText);
    button.setClickingTogglesState (true);
    // Starting from off, the listener hears the attachment's first update only if the parameter is
    // on.
    button.setToggleState (false, juce::dontSendNotification);
    button.addListener (listener);
    pair.attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterID, button);
}

void placeCentredSquare (juce::Component& component, float centreX, float centreY, float side)
{
    // Position and size are truncated separately: side 79.2 centred on x 572.4 gives left 532
    // (from 532.8) and width 79.
    component.setBounds ((int) (centreX - side * 0.5f),
                         (int) (centreY - side * 0.5f),
                         (int) side,
                         (int) side);
}

void placeCentred (juce::Component& component, float centreX, float centreY, float width, float height)
{
    component.setBounds ((int) (centreX - width * 0.5f),
                         (int) (centreY - height * 0.5f),
                         (int) width,
                         (int) height);
}
