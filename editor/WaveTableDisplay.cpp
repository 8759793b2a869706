/*
 * Redraws the curve from the owner's table at each paint, and passes a mouse press on to the
 * registered change listeners.
 */
#include "WaveTableDisplay.h"

WaveTableDisplay::WaveTableDisplay() = default;

WaveTableDisplay::~WaveTableDisplay() = default;

void WaveTableDisplay::mouseDown (const juce::MouseEvent&)
{
    sendChangeMessage();
}

void WaveTableDisplay::paint (juce::Graphics& g)
{
    const float width = (float) getWidth();
    const float height = (float) getHeight();

    g.setColour (juce::Colour::fromFloatRGBA (1.0f, 0.0f, 0.0f, 0.4f));
    g.fillRect (juce::Rectangle<float> (0.5f * width - 1.5f, 0.0f, 3.0f, height));

    // The centre bar is already drawn, so it shows even without a table.
    if (table == nullptr)
        return;

    const auto yOf = [this, height] (int i)
    {
        // The negative factor puts positive values on top: 1 lands at 0.13 of the height, 0 at
        // 0.5, -1 at 0.87.
        return (table[i].load (std::memory_order_relaxed) * -0.37f + 0.5f) * height;
    };

    // x runs from 2 to width + 2 across the inputs -2..+2; the last point lies past the edge.
    curve.clear();
    curve.startNewSubPath (2.0f, yOf (0));

    // Each step of 40 entries covers 0.02 of input and 0.005 of the width, so 200 segments end at
    // entry 8000.
    for (int i = 40; i < tableSize; i += 40)
        curve.lineTo (((float) i * 0.000125f) * width + 2.0f, yOf (i));

    g.setColour (juce::Colour::fromFloatRGBA (1.0f, 0.0f, 0.0f, 1.0f));
    g.strokePath (curve, juce::PathStrokeType (3.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded), juce::AffineTransform());
}

void WaveTableDisplay::resized()
{
}
