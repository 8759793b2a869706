// Draws the editor's three images: the foreground that frames the 720 x 250 editor (at
// twice its size), the glass overlay of the threshold band and the knob film strip.
//
//     tavimo_artwork --resources <folder> [--output <folder>] [--preview <file.png>]
//
// The fonts are read from the resources folder (scripts/setup.sh puts them there); the
// images are written into it, or into the output folder. The optional preview puts the
// images together the way the editor lays out its controls and captions, to check by eye
// that nothing collides: <file>-windows.png and <file>-macos.png, one per deliverable's
// caption heights.

#include "TypefaceFont.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>

namespace
{
constexpr int editorWidth = 720;
constexpr int editorHeight = 250;
constexpr int foregroundScale = 2;

constexpr int frameSize = 128;
constexpr int numFrames = 128;
constexpr int knobOversampling = 4;

constexpr int glassSize = 341;

constexpr float pi = juce::MathConstants<float>::pi;

// The knob turns through 160 degrees over its top, from just above nine o'clock (minimum) to
// just above three o'clock (maximum): the captions beside the lower knobs stand lower than
// the ends of the ring.
constexpr float minAngle = -0.4444f * pi;
constexpr float maxAngle = 0.4444f * pi;

// Where the editor puts things, in editor pixels at 720 x 250.
const juce::Rectangle<int> gainKnob { 532, 2, 79, 79 };
const juce::Rectangle<int> thresholdKnob { 597, 2, 79, 79 };
const juce::Rectangle<int> lookaheadKnob { 151, 185, 79, 79 };
const juce::Rectangle<int> kneeKnob { 266, 185, 79, 79 };
const juce::Rectangle<int> clipsoftKnob { 411, 185, 79, 79 };
const juce::Rectangle<int> oversampButton { 13, 206, 32, 20 };
const juce::Rectangle<int> compressButton { 82, 206, 72, 20 };
const juce::Rectangle<int> cliponButton { 379, 206, 36, 20 };
const juce::Rectangle<int> autoButton { 669, 38, 39, 20 };
const juce::Rectangle<int> clipCurveView { 484, 194, 64, 36 };
const juce::Rectangle<int> inputReadout { 635, 192, 50, 16 };
const juce::Rectangle<int> matchedReadout { 635, 210, 50, 16 };
const juce::Rectangle<int> outputReadout { 635, 229, 50, 16 };

// The plates of the frame; between them the waveform history shows through.
constexpr float topBarBottom = 26.0f;
constexpr float bottomPlateTop = 190.0f;
const juce::Rectangle<float> knobPlate { 524.0f, 0.0f, 196.0f, 76.0f };

const juce::Colour plateLight { 0xff23272d };
const juce::Colour plateDark { 0xff121417 };
const juce::Colour edgeHighlight { 0xff3c444e };
// The captions' colours: white, and half white for what is secondary.
const juce::Colour labelColour { 0xffffffff };
const juce::Colour secondaryColour { 0x80ffffff };

// The captions' face at the heights the editor uses for its own captions (Windows / macOS).
constexpr float inputCaptionHeight = 19.0f; // between the two output captions' 21 and 17
constexpr float labelHeight = 14.0f;        // the smallest caption height
const juce::Colour accentColour { 0xff33e6f0 };

struct Fonts
{
    juce::Typeface::Ptr interBold;
    juce::Typeface::Ptr lexendMedium;
    juce::Typeface::Ptr notoMonoBold;
};

juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

juce::Font fontOf (const juce::Typeface::Ptr& face, float height, float extraKerning = 0.0f)
{
    auto font = fontWithTypeface (face);
    font.setHeight (height);
    font.setExtraKerningFactor (extraKerning);
    return font;
}

// Averages blocks of factor x factor pixels: a box filter, so fine detail drawn at the
// larger size comes out smoothly anti-aliased.
juce::Image downsample (const juce::Image& source, int factor)
{
    juce::Image result (juce::Image::ARGB, source.getWidth() / factor, source.getHeight() / factor, true);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < result.getHeight(); ++y)
    {
        for (int x = 0; x < result.getWidth(); ++x)
        {
            // Premultiplied components, so transparent pixels add no colour.
            float sum[4] = { 0.0f, 0.0f, 0.0f, 0.0f };

            for (int dy = 0; dy < factor; ++dy)
            {
                for (int dx = 0; dx < factor; ++dx)
                {
                    const auto* p = reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (x * factor + dx, y * factor + dy));
                    sum[0] += p->getAlpha();
                    sum[1] += p->getRed();
                    sum[2] += p->getGreen();
                    sum[3] += p->getBlue();
                }
            }

            const float n = (float) (factor * factor);
            auto* q = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y));
            q->setARGB ((juce::uint8) juce::roundToInt (sum[0] / n),
                        (juce::uint8) juce::roundToInt (sum[1] / n),
                        (juce::uint8) juce::roundToInt (sum[2] / n),
                        (juce::uint8) juce::roundToInt (sum[3] / n));
        }
    }

    return result;
}

juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    // Angles clockwise from twelve o'clock, as the knob's travel is described.
    return centre.getPointOnCircumference (radius, angle);
}

//==============================================================================
// The knob: a dark machined aluminium cap on a knurled skirt, lit from the upper left,
// with a bright pointer and a ring of dots that light up to the current value.

void drawKnobFrame (juce::Graphics& g, float size, float position)
{
    const float s = size / (float) frameSize; // frame pixels to drawing pixels
    const juce::Point<float> centre (size * 0.5f, size * 0.5f);
    const float angle = minAngle + position * (maxAngle - minAngle);

    // Small enough that the captions beside the lower knobs ("Fast", "Hard" end only 14 pixels
    // left of a knob's centre) keep clear of it; everything stays within 31 of the frame's 64
    // pixels from its centre, so the lower knobs lose nothing at the window's bottom edge.
    const float skirtRadius = 18.5f * s;
    const float capRadius = 14.5f * s;
    const float dotRadius = 27.0f * s;

    // Value dots along the travel; the ones up to the pointer are lit.
    constexpr int numDots = 17;
    for (int i = 0; i < numDots; ++i)
    {
        const float t = (float) i / (float) (numDots - 1);
        const auto p = polar (centre, dotRadius, minAngle + t * (maxAngle - minAngle));
        const bool lit = t <= position + 1.0e-4f;
        const bool major = i % 4 == 0;
        const float r = (major ? 1.6f : 1.15f) * s;

        if (lit)
        {
            g.setColour (accentColour.withAlpha (0.2f));
            g.fillEllipse (p.x - r * 1.8f, p.y - r * 1.8f, r * 3.6f, r * 3.6f);
            g.setColour (accentColour);
        }
        else
        {
            g.setColour (juce::Colour (major ? 0xff59626d : 0xff3a414a));
        }

        g.fillEllipse (p.x - r, p.y - r, r * 2.0f, r * 2.0f);
    }

    // Shadow cast to the lower right.
    for (int i = 0; i < 6; ++i)
    {
        const float grow = (float) i * 0.7f * s;
        g.setColour (juce::Colours::black.withAlpha (0.09f));
        g.fillEllipse (centre.x - skirtRadius - grow + 1.6f * s, centre.y - skirtRadius - grow + 2.4f * s, (skirtRadius + grow) * 2.0f, (skirtRadius + grow) * 2.0f);
    }

    // Skirt: lit from the upper left.
    const juce::Rectangle<float> skirt (centre.x - skirtRadius, centre.y - skirtRadius, skirtRadius * 2.0f, skirtRadius * 2.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6b737d), skirt.getX(), skirt.getY(), juce::Colour (0xff0e1013), skirt.getRight(), skirt.getBottom(), false));
    g.fillEllipse (skirt);

    // Knurling: fine grooves that turn with the knob.
    constexpr int numGrooves = 48;
    for (int i = 0; i < numGrooves; ++i)
    {
        const float a = angle + (float) i * 2.0f * pi / (float) numGrooves;
        const auto inner = polar (centre, capRadius + 1.2f * s, a);
        const auto outer = polar (centre, skirtRadius - 0.6f * s, a);

        // Grooves facing the light catch a little of it; the others are darker.
        const float facing = 0.5f + 0.5f * std::cos (a + 0.25f * pi);
        g.setColour (juce::Colours::black.withAlpha (0.55f - 0.25f * facing));
        g.drawLine ({ inner, outer }, 0.9f * s);
        const auto innerLit = polar (centre, capRadius + 1.2f * s, a + 0.035f);
        const auto outerLit = polar (centre, skirtRadius - 0.6f * s, a + 0.035f);
        g.setColour (juce::Colours::white.withAlpha (0.05f + 0.12f * facing));
        g.drawLine ({ innerLit, outerLit }, 0.6f * s);
    }

    // Outer edge: a thin bright rim on the lit side.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.45f), skirt.getX(), skirt.getY(), juce::Colours::white.withAlpha (0.0f), centre.x, centre.y, false));
    g.drawEllipse (skirt.reduced (0.5f * s), 1.0f * s);

    // Chamfer between skirt and cap: bright at the lower right where the light hits the inner slope.
    const auto chamfer = juce::Rectangle<float> (centre.x - capRadius - 1.6f * s, centre.y - capRadius - 1.6f * s, (capRadius + 1.6f * s) * 2.0f, (capRadius + 1.6f * s) * 2.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0b0c0e), chamfer.getX(), chamfer.getY(), juce::Colour (0xff8a939e), chamfer.getRight(), chamfer.getBottom(), false));
    g.fillEllipse (chamfer);

    // Cap: dark anodised face with a broad highlight from the upper left.
    const juce::Rectangle<float> cap (centre.x - capRadius, centre.y - capRadius, capRadius * 2.0f, capRadius * 2.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a525c), cap.getX() + capRadius * 0.3f, cap.getY() + capRadius * 0.3f, juce::Colour (0xff181b1f), cap.getRight() - capRadius * 0.2f, cap.getBottom() - capRadius * 0.2f, false));
    g.fillEllipse (cap);

    // Lathe rings on the face.
    for (float r = 2.0f * s; r < capRadius - 0.5f * s; r += 0.75f * s)
    {
        const float shade = std::fmod (r * 7.31f, 1.0f);
        g.setColour ((shade > 0.5f ? juce::Colours::white : juce::Colours::black).withAlpha (0.035f));
        g.drawEllipse (centre.x - r, centre.y - r, r * 2.0f, r * 2.0f, 0.5f * s);
    }

    // Specular sheen of the turned face: a soft streak across the upper left and its echo at the lower right.
    {
        juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.0f), cap.getX(), cap.getBottom(), juce::Colours::white.withAlpha (0.0f), cap.getRight(), cap.getY(), false);
        sheen.addColour (0.30, juce::Colours::white.withAlpha (0.0f));
        sheen.addColour (0.42, juce::Colours::white.withAlpha (0.10f));
        sheen.addColour (0.50, juce::Colours::white.withAlpha (0.0f));
        g.setGradientFill (sheen);
        g.fillEllipse (cap);
    }

    // Pointer: an engraved slot with a bright insert that runs from near the centre to the edge.
    const auto pointerStart = polar (centre, capRadius * 0.2f, angle);
    const auto pointerEnd = polar (centre, capRadius - 2.0f * s, angle);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawLine ({ pointerStart, pointerEnd }, 4.0f * s);
    g.setColour (juce::Colour (0xfff2f6fa));
    g.drawLine ({ pointerStart, pointerEnd }, 2.4f * s);
    g.setColour (accentColour.withAlpha (0.35f));
    g.drawLine ({ pointerStart, pointerEnd }, 0.8f * s);

    // Rim of the cap.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (cap, 0.8f * s);
}

juce::Image drawKnobStrip()
{
    juce::Image strip (juce::Image::ARGB, frameSize, frameSize * numFrames, true);
    juce::Graphics stripGraphics (strip);

    for (int frame = 0; frame < numFrames; ++frame)
    {
        const int big = frameSize * knobOversampling;
        juce::Image large (juce::Image::ARGB, big, big, true);
        {
            juce::Graphics g (large);
            drawKnobFrame (g, (float) big, (float) frame / (float) (numFrames - 1));
        }

        stripGraphics.drawImageAt (downsample (large, knobOversampling), 0, frame * frameSize);
    }

    return strip;
}

//==============================================================================
// The glass: a soft gloss that the editor stretches over the threshold band. Only
// vertical structure, because the band is far wider than high.

juce::Image drawGlass()
{
    // A sheen on the upper part of the band and a thin lit edge at its foot; the rows between
    // stay clear, so the history shows untouched there (and costs nothing to draw over).
    juce::Image glass (juce::Image::ARGB, glassSize, glassSize, true);
    juce::Graphics g (glass);
    const float size = (float) glassSize;
    const juce::Colour tint (0xffe8f4ff);

    juce::ColourGradient gloss (tint.withAlpha (0.85f), 0.0f, 0.0f, tint.withAlpha (0.0f), 0.0f, size * 0.3f, false);
    gloss.addColour (0.05, tint.withAlpha (0.55f));
    gloss.addColour (0.5, tint.withAlpha (0.22f));
    g.setGradientFill (gloss);
    g.fillRect (0.0f, 0.0f, size, size * 0.3f);

    g.setColour (tint.withAlpha (0.9f));
    g.fillRect (0.0f, 0.0f, size, 2.0f);
    g.setColour (tint.withAlpha (0.35f));
    g.fillRect (0.0f, size - 2.0f, size, 2.0f);
    return glass;
}

//==============================================================================
// The foreground, drawn in editor pixels under a scale of 2.

void fillPlate (juce::Graphics& g, const juce::Path& shape, float top, float bottom, juce::Random& random)
{
    g.setGradientFill (juce::ColourGradient (plateLight, 0.0f, top, plateDark, 0.0f, bottom, false));
    g.fillPath (shape);

    // A fine horizontal grain, like brushed metal.
    g.saveState();
    g.reduceClipRegion (shape);
    for (float y = top; y < bottom; y += 0.5f)
    {
        const float v = random.nextFloat();
        g.setColour ((v > 0.5f ? juce::Colours::white : juce::Colours::black).withAlpha (0.012f + 0.02f * std::abs (v - 0.5f)));
        g.fillRect (0.0f, y, (float) editorWidth, 0.5f);
    }
    g.restoreState();
}

void drawInset (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    // A recess: dark inside, shadowed along the top, lit along the bottom edge.
    g.setColour (juce::Colour (0xff07080a));
    g.fillRoundedRectangle (area, corner);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.9f), 0.0f, area.getY(), juce::Colours::white.withAlpha (0.16f), 0.0f, area.getBottom(), false));
    g.drawRoundedRectangle (area.reduced (0.25f), corner, 0.75f);
}

void drawLabel (juce::Graphics& g, const juce::Font& font, const juce::String& text, float x, float baseline, juce::Justification justification, juce::Colour colour)
{
    g.setFont (font);
    g.setColour (colour);
    // drawSingleLineText takes int positions; draw in a finer grid for half pixels.
    g.saveState();
    g.addTransform (juce::AffineTransform::scale (0.25f));
    auto scaled = font;
    scaled.setHeight (font.getHeight() * 4.0f);
    g.setFont (scaled);
    g.drawSingleLineText (text, juce::roundToInt (x * 4.0f), juce::roundToInt (baseline * 4.0f), justification);
    g.restoreState();
}

void drawScrew (juce::Graphics& g, juce::Point<float> c)
{
    const float r = 3.0f;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5c6570), c.x - r, c.y - r, juce::Colour (0xff16181b), c.x + r, c.y + r, false));
    g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawLine ({ polar (c, r * 0.75f, 0.3f), polar (c, r * 0.75f, 0.3f + pi) }, 0.8f);
    g.setColour (juce::Colours::white.withAlpha (0.15f));
    g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 0.4f);
}

juce::Image drawForeground (const Fonts& fonts)
{
    juce::Image image (juce::Image::ARGB, editorWidth * foregroundScale, editorHeight * foregroundScale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) foregroundScale));
    juce::Random random (20240611);

    const float w = (float) editorWidth;
    const float h = (float) editorHeight;

    // Soft shadows that the plates cast onto the screen between them.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), 0.0f, topBarBottom, juce::Colours::black.withAlpha (0.0f), 0.0f, topBarBottom + 7.0f, false));
    g.fillRect (0.0f, topBarBottom, knobPlate.getX(), 7.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.0f), 0.0f, bottomPlateTop - 5.0f, juce::Colours::black.withAlpha (0.35f), 0.0f, bottomPlateTop, false));
    g.fillRect (0.0f, bottomPlateTop - 5.0f, w, 5.0f);

    // Top bar with the knob plate hanging from its right end.
    juce::Path top;
    top.addRectangle (0.0f, 0.0f, knobPlate.getX() + 12.0f, topBarBottom);
    top.addRoundedRectangle (knobPlate.getX(), 0.0f, knobPlate.getWidth(), knobPlate.getHeight(), 12.0f, 12.0f, false, false, true, false);
    {
        // The inner corner where bar and plate meet is rounded too.
        juce::Path fillet;
        fillet.startNewSubPath (knobPlate.getX() - 8.0f, topBarBottom);
        fillet.quadraticTo (knobPlate.getX(), topBarBottom, knobPlate.getX(), topBarBottom + 8.0f);
        fillet.lineTo (knobPlate.getX(), topBarBottom);
        fillet.closeSubPath();
        top.addPath (fillet);
    }
    // Shadow under the knob plate, cast to the left and below; the plate covers all but its edge.
    for (int i = 1; i <= 5; ++i)
    {
        juce::Path grown;
        grown.addRoundedRectangle (knobPlate.getX() - (float) i, 0.0f, knobPlate.getWidth() + (float) i, knobPlate.getHeight() + (float) i * 1.2f, 12.0f + (float) i, 12.0f + (float) i, false, false, true, false);
        g.setColour (juce::Colours::black.withAlpha (0.07f));
        g.fillPath (grown);
    }
    fillPlate (g, top, 0.0f, knobPlate.getBottom(), random);

    // Lower edge of the top bar and the plate: a thin highlight line.
    {
        juce::Path edge;
        edge.startNewSubPath (0.0f, topBarBottom - 0.5f);
        edge.lineTo (knobPlate.getX() - 8.0f, topBarBottom - 0.5f);
        edge.quadraticTo (knobPlate.getX() - 0.5f, topBarBottom - 0.5f, knobPlate.getX() - 0.5f, topBarBottom + 8.0f);
        edge.lineTo (knobPlate.getX() - 0.5f, knobPlate.getBottom() - 12.0f);
        edge.quadraticTo (knobPlate.getX() - 0.5f, knobPlate.getBottom() - 0.5f, knobPlate.getX() + 12.0f, knobPlate.getBottom() - 0.5f);
        edge.lineTo (w, knobPlate.getBottom() - 0.5f);
        g.setColour (edgeHighlight);
        g.strokePath (edge, juce::PathStrokeType (1.0f));
    }

    // Product name, in the captions' face and colours.
    const auto titleFont = fontOf (fonts.lexendMedium, 17.0f);
    drawLabel (g, titleFont, "Tavimo", 14.0f, 19.0f, juce::Justification::left, labelColour);
    const float nameWidth = titleFont.getStringWidthFloat ("Tavimo ");
    drawLabel (g, titleFont, "Limiter", 14.0f + nameWidth, 19.0f, juce::Justification::left, secondaryColour);
    g.setColour (accentColour.withAlpha (0.8f));
    g.fillRoundedRectangle (5.5f, 7.5f, 2.5f, 12.0f, 1.0f);

    // Names under the upper knobs, centred on them.
    const auto knobLabel = fontOf (fonts.lexendMedium, labelHeight);
    drawLabel (g, knobLabel, "Gain", (float) gainKnob.getX() + 38.0f, 70.0f, juce::Justification::horizontallyCentred, secondaryColour);
    drawLabel (g, knobLabel, "Threshold", (float) thresholdKnob.getX() + 38.0f, 70.0f, juce::Justification::horizontallyCentred, secondaryColour);

    // Bottom plate.
    juce::Path bottom;
    bottom.addRectangle (0.0f, bottomPlateTop, w, h - bottomPlateTop);
    fillPlate (g, bottom, bottomPlateTop, h, random);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillRect (0.0f, bottomPlateTop, w, 0.5f);
    g.setColour (edgeHighlight);
    g.fillRect (0.0f, bottomPlateTop + 0.5f, w, 0.75f);

    // The clipper curve is drawn straight onto the plate, which reads as finished with the
    // curve hidden too. The read-outs share one window; "Input" names the top one like the
    // editor's captions name the two below it, and one unit serves all three.
    const auto readouts = inputReadout.getUnion (outputReadout).toFloat().expanded (2.5f, 2.5f);
    drawInset (g, readouts, 2.5f);
    drawLabel (g, fontOf (fonts.lexendMedium, inputCaptionHeight), "Input", 630.0f, 205.0f, juce::Justification::right, labelColour);
    drawLabel (g, fontOf (fonts.lexendMedium, labelHeight), "LUFS", 703.0f, 205.0f, juce::Justification::horizontallyCentred, secondaryColour);

    // A fine separator between the compressor and the clipper group (further right the
    // output captions would run into one).
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRect (364.0f, bottomPlateTop + 8.0f, 0.75f, h - bottomPlateTop - 16.0f);
    g.setColour (edgeHighlight.withAlpha (0.6f));
    g.fillRect (364.75f, bottomPlateTop + 8.0f, 0.5f, h - bottomPlateTop - 16.0f);

    drawScrew (g, { 6.0f, 244.0f });
    drawScrew (g, { 714.0f, 244.0f });

    // A thin frame around the whole window.
    g.setColour (juce::Colour (0xff050607));
    g.drawRect (0.0f, 0.0f, w, h, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawRect (1.0f, 1.0f, w - 2.0f, h - 2.0f, 0.5f);

    return image;
}

//==============================================================================
// A stand-in for the editor's picture, for looking at the artwork in place.

void drawPreview (const juce::File& file, const Fonts& fonts, const juce::Image& foreground, const juce::Image& glass, const juce::Image& strip, float smallCaption, float largeCaption)
{
    juce::Image preview (juce::Image::ARGB, editorWidth * 2, editorHeight * 2, true);
    juce::Graphics g (preview);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    const float w = (float) editorWidth;
    const float h = (float) editorHeight;
    const float tg = 0.8f;
    const float bandTop = (0.5f - 0.25f * tg) * h;
    const float bandBottom = (0.5f + 0.25f * tg) * h;

    g.setGradientFill (juce::ColourGradient (juce::Colours::black, 0.0f, 0.0f, juce::Colour (0xff00004c), 0.0f, bandTop, false));
    g.fillRect (0.0f, 0.0f, w, bandTop);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff00004c), 0.0f, bandBottom, juce::Colours::black, 0.0f, h, false));
    g.fillRect (0.0f, bandBottom, w, h - bandBottom);
    g.setColour (juce::Colours::black);
    g.fillRect (0.0f, bandTop, w, bandBottom - bandTop);

    juce::Random random (7);
    g.setColour (juce::Colour (0xff00ccff));
    for (int i = 0; i < 499; ++i)
    {
        const float x = (1.0f - (float) i * 0.002004008f) * (w - 1.0f) - 1.0f;
        const float level = juce::jmin (tg, 0.2f + 0.7f * std::abs (std::sin ((float) i * 0.05f)) * random.nextFloat());
        g.fillRect (x, (0.5f - 0.25f * level) * h, 0.0018f * w, 0.5f * level * h + 1.0f);
    }
    g.setColour (juce::Colour (0xff808000));
    g.fillRect (0.0f, bandTop - 1.5f, w, 3.0f);
    g.fillRect (0.0f, bandBottom - 1.5f, w, 3.0f);

    auto faintGlass = glass.createCopy();
    faintGlass.multiplyAllAlphas (0.2f);
    g.setColour (juce::Colours::white);
    g.drawImage (faintGlass, 0, (int) bandTop, (int) w, (int) (0.5f * h * tg), 0, 0, glass.getWidth(), glass.getHeight(), false);
    g.drawImage (foreground, 0, 0, editorWidth, editorHeight, 0, 0, foreground.getWidth(), foreground.getHeight(), false);

    const float positions[] = { 0.5f, 0.85f, 0.3f, 0.0f, 1.0f };
    const juce::Rectangle<int> knobs[] = { gainKnob, thresholdKnob, lookaheadKnob, kneeKnob, clipsoftKnob };
    for (int i = 0; i < 5; ++i)
    {
        const auto& k = knobs[i];
        const int frame = (int) std::ceil (127.0 * (double) positions[i]);
        // Where the look-and-feel puts a 79-pixel knob's 78-pixel frame.
        g.drawImage (strip, k.getX() - 1, k.getY() - 1, 78, 78, 0, frame * frameSize, frameSize, frameSize, false);
    }

    const auto buttonFont = fontOf (fonts.interBold, 14.0f);
    const std::pair<juce::Rectangle<int>, const char*> buttons[] = { { oversampButton, "O/S" }, { compressButton, "Compress" }, { cliponButton, "Clip" }, { autoButton, "Auto" } };
    for (const auto& [area, text] : buttons)
    {
        const bool on = area != oversampButton;
        const auto colour = on ? juce::Colour (0x9900ff00) : juce::Colour (0x80b2b2b2);
        g.setColour (juce::Colour (0x80000000));
        g.fillRoundedRectangle (area.toFloat(), 3.0f);
        g.setColour (colour);
        g.drawRoundedRectangle (area.toFloat(), 3.0f, 2.0f);
        g.setFont (buttonFont);
        g.drawFittedText (text, area, juce::Justification::centred, 1, 0.0f);
    }

    const auto monoFont = fontOf (fonts.notoMonoBold, 16.0f);
    const std::pair<juce::Rectangle<int>, const char*> readouts[] = { { inputReadout, "-13.8" }, { matchedReadout, "-13.9" }, { outputReadout, "-9.2" } };
    for (const auto& [area, text] : readouts)
    {
        g.setColour (juce::Colours::black);
        g.fillRect (area);
        g.setColour (juce::Colour (0xe633ffff));
        g.setFont (monoFont);
        g.drawFittedText (text, area, juce::Justification::centred, 1, 0.0f);
        g.setColour (juce::Colour (0xff808080));
        g.fillRect (area.getX(), area.getY(), 1, area.getHeight());
        g.setColour (juce::Colour (0xffb2b2b2));
        g.fillRect (area.getRight() - 1, area.getY(), 1, area.getHeight());
    }

    {
        const float cw = (float) clipCurveView.getWidth();
        const float ch = (float) clipCurveView.getHeight();
        g.saveState();
        g.reduceClipRegion (clipCurveView);
        g.setOrigin (clipCurveView.getPosition());
        g.setColour (juce::Colour (0x66ff0000));
        g.fillRect (0.5f * cw - 1.5f, 0.0f, 3.0f, ch);
        juce::Path curve;
        for (int i = 0; i <= 8000; i += 40)
        {
            const float x = -2.0f + 0.0005f * (float) i;
            const float y = juce::jlimit (-1.0f, 1.0f, x);
            const juce::Point<float> p ((float) i * 0.000125f * cw + 2.0f, (y * -0.37f + 0.5f) * ch);
            if (i == 0)
                curve.startNewSubPath (p);
            else
                curve.lineTo (p);
        }
        g.setColour (juce::Colours::red);
        g.strokePath (curve, juce::PathStrokeType (3.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));
        g.restoreState();
    }

    // The captions at the variant's heights.
    struct Caption
    {
        const char* text;
        float x, y, height;
        bool rightJustified;
        float alpha;
    };
    const Caption captions[] = { { "Fast", 0.201f, 0.96f, smallCaption, false, 1.0f },
                                 { "Slow", 0.296f, 0.96f, smallCaption, false, 1.0f },
                                 { "Knee", 0.334f, 0.888f, largeCaption, false, 1.0f },
                                 { "Hard", 0.555f, 0.96f, smallCaption, false, 1.0f },
                                 { "Soft", 0.655f, 0.96f, smallCaption, false, 1.0f },
                                 { "Matched", 0.875f, 0.895f, largeCaption, true, 1.0f },
                                 { "Unmatched", 0.875f, 0.971f, largeCaption, true, 0.5f } };
    for (const auto& c : captions)
    {
        g.setFont (fontOf (fonts.lexendMedium, c.height));
        g.setColour (juce::Colours::white.withAlpha (c.alpha));
        g.drawSingleLineText (c.text, (int) (c.x * w), (int) (c.y * h), c.rightJustified ? juce::Justification::right : juce::Justification::left);
    }

    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (preview, out);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

int main (int argc, char* argv[])
{
    // Deletes JUCE's font and glyph caches at exit, which JUCE 8's leak checks demand.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::File resources, output, preview;
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);
        const auto file = cwd.getChildFile (argv[i + 1]);

        if (option == "--resources")
            resources = file;
        else if (option == "--output")
            output = file;
        else if (option == "--preview")
            preview = file;
    }

    if (resources == juce::File())
    {
        std::cerr << "usage: tavimo_artwork --resources <folder> [--output <folder>] [--preview <file.png>]\n";
        return 2;
    }

    if (output == juce::File())
        output = resources;

    const Fonts fonts { loadTypeface (resources.getChildFile ("Inter-Bold.ttf")),
                        loadTypeface (resources.getChildFile ("LexendDeca-Medium.ttf")),
                        loadTypeface (resources.getChildFile ("NotoSansMono-Bold.ttf")) };

    if (fonts.interBold == nullptr || fonts.lexendMedium == nullptr || fonts.notoMonoBold == nullptr)
    {
        std::cerr << "tavimo_artwork: the fonts are missing from " << resources.getFullPathName() << "; run scripts/setup.sh\n";
        return 1;
    }

    const auto foreground = drawForeground (fonts);
    const auto glass = drawGlass();
    const auto strip = drawKnobStrip();

    const bool written = output.createDirectory() && writePng (foreground, output.getChildFile ("TLfg_1440x500.png")) && writePng (glass, output.getChildFile ("square_glass.png")) && writePng (strip, output.getChildFile ("LC05_strip_128x128x128.png"));

    if (! written)
    {
        std::cerr << "tavimo_artwork: could not write into " << output.getFullPathName() << "\n";
        return 1;
    }

    // One preview per deliverable, with its caption heights: <name>-windows.png, <name>-macos.png.
    if (preview != juce::File())
    {
        const auto named = [&] (const char* variant)
        { return preview.getSiblingFile (preview.getFileNameWithoutExtension() + "-" + variant + preview.getFileExtension()); };
        drawPreview (named ("windows"), fonts, foreground, glass, strip, 18.0f, 21.0f);
        drawPreview (named ("macos"), fonts, foreground, glass, strip, 14.0f, 17.0f);
    }

    return 0;
}
