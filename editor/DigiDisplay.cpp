#include "DigiDisplay.h"

#include "TypefaceFont.h"

#include <TavimoBinaryData.h>

#include <utility>

DigiDisplay::DigiDisplay()
{
    // The black box fills the bounds: a repaint of the read-out leaves the editor alone.
    setOpaque (true);
    monoTypeface = juce::Typeface::createSystemTypefaceFor (BinaryData::NotoSansMonoBold_ttf, (size_t) BinaryData::NotoSansMonoBold_ttfSize);
}

DigiDisplay::~DigiDisplay() = default;

void DigiDisplay::setText (juce::String newText)
{
    text = std::move (newText);
}

void DigiDisplay::mouseDown (const juce::MouseEvent&)
{
    sendChangeMessage();
}

void DigiDisplay::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const int w = bounds.getWidth();
    const int h = bounds.getHeight();
    const float heightF = (float) h;

    g.setColour (juce::Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, 1.0f));
    g.fillRect (bounds);

    // Always 16 high: the read-outs share one text size whatever their box.
    g.setFont (fontWithTypeface (monoTypeface));
    g.setFont (16.0f);
    g.setColour (juce::Colour::fromFloatRGBA (0.2f, 1.0f, 1.0f, dimmed != 0 ? 0.6f : 0.9f));
    g.drawFittedText (text, bounds, juce::Justification::centred, 1, 0.0f);

    // The glare fades out along the diagonal x + y = h, over the upper-left half of its square.
    g.setGradientFill (juce::ColourGradient (juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.3f),
                                             0.0f,
                                             0.0f,
                                             juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.0f),
                                             0.5f * heightF,
                                             0.5f * heightF,
                                             false));
    g.fillRect (2, 1, h - 2, h - 2);

    g.setColour (juce::Colour::fromFloatRGBA (0.5f, 0.5f, 0.5f, 1.0f));
    g.fillRect (0, 0, 1, h);

    g.setColour (juce::Colour::fromFloatRGBA (0.7f, 0.7f, 0.7f, 1.0f));
    g.fillRect (w - 1, 0, 1, h);
}

void DigiDisplay::resized()
{
}
