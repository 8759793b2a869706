// The artwork against the fixed layout, by pixel probes: the captions that the editor draws
// keep clear of everything else that is drawn, the knob rings of each other and of what lies
// around them, and the knob frames stay empty towards their edges, so that nothing of the
// lower knobs is cut off by the window's bottom edge. Probed at both deliverables' caption
// heights, on the committed images.

#include "EditorTestSupport.h"
#include "TypefaceFont.h"

#include <TavimoBinaryData.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace EditorTestSupport;

namespace
{
constexpr int width = 720;
constexpr int height = 250;

// At least this many clear pixels between two drawn things.
constexpr int clearSpace = 3;

// Pixels at least this opaque count as drawn; fainter edges of anti-aliasing do not.
constexpr juce::uint8 inked = 64;

/** Which pixels of the editor something covers. */
struct Mask
{
    std::vector<bool> covered = std::vector<bool> ((size_t) (width * height), false);

    bool at (int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && covered[(size_t) (y * width + x)]; }
    void set (int x, int y)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            covered[(size_t) (y * width + x)] = true;
    }

    void add (const Mask& other)
    {
        for (size_t i = 0; i < covered.size(); ++i)
            covered[i] = covered[i] || other.covered[i];
    }

    void addRectangle (juce::Rectangle<int> r)
    {
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                set (x, y);
    }

    static Mask ofInk (const juce::Image& image)
    {
        Mask mask;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (image.getPixelAt (x, y).getAlpha() >= inked)
                    mask.set (x, y);
        return mask;
    }

    /** Pixels of other that lie closer than the clear space to one of this mask's. */
    int crowding (const Mask& other, juce::Point<int>* example) const
    {
        int count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at (x, y))
                    for (int dy = -clearSpace; dy <= clearSpace; ++dy)
                        for (int dx = -clearSpace; dx <= clearSpace; ++dx)
                            if (other.at (x + dx, y + dy))
                            {
                                if (count++ == 0 && example != nullptr)
                                    *example = { x + dx, y + dy };
                            }
        return count;
    }
};

struct Caption
{
    const char* text;
    float x, baseline;
    bool small; // the knob-end height, else the larger one
    bool rightJustified;
};

// Where the editor draws its captions, as fractions of 720 x 250.
const Caption captions[] = {
    { "Fast", 0.201f, 0.96f, true, false },
    { "Slow", 0.296f, 0.96f, true, false },
    { "Knee", 0.334f, 0.888f, false, false },
    { "Hard", 0.555f, 0.96f, true, false },
    { "Soft", 0.655f, 0.96f, true, false },
    { "Matched", 0.875f, 0.895f, false, true },
    { "Unmatched", 0.875f, 0.971f, false, true },
};

// The knob rectangles of the layout, and the controls that draw over the artwork.
const juce::Rectangle<int> knobs[] = { { 532, 2, 79, 79 }, { 597, 2, 79, 79 }, { 151, 185, 79, 79 }, { 266, 185, 79, 79 }, { 411, 185, 79, 79 } };
const juce::Rectangle<int> controls[] = {
    { 13, 206, 32, 20 },
    { 82, 206, 72, 20 },
    { 379, 206, 36, 20 },
    { 669, 38, 39, 20 }, // buttons
    { 635, 192, 50, 16 },
    { 635, 210, 50, 16 },
    { 635, 229, 50, 16 }, // read-outs
};
const juce::Rectangle<int> curveView { 484, 194, 64, 36 };

struct Variant
{
    const char* name;
    float smallHeight, largeHeight;
};

const Variant variants[] = { { "windows", 18.0f, 21.0f }, { "macos", 14.0f, 17.0f } };

juce::Image knobStrip()
{
    return juce::ImageFileFormat::loadFrom (BinaryData::LC05_strip_128x128x128_png, (size_t) BinaryData::LC05_strip_128x128x128_pngSize);
}

Mask captionMask (const Caption& caption, const Variant& variant)
{
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (fontWithTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::LexendDecaMedium_ttf, (size_t) BinaryData::LexendDecaMedium_ttfSize)));
    g.setFont (caption.small ? variant.smallHeight : variant.largeHeight);
    g.drawSingleLineText (caption.text, (int) (caption.x * (float) width), (int) (caption.baseline * (float) height), caption.rightJustified ? juce::Justification::right : juce::Justification::left);
    return Mask::ofInk (image);
}

/** A knob at every position it can show: the frames at the ends and the middle of the travel,
    placed as the look-and-feel places a knob's frame in its area. */
Mask knobMask (juce::Rectangle<int> area)
{
    const auto strip = knobStrip();
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    const float radius = (float) area.getWidth() * 0.5f - 0.5f;
    const int left = (int) ((float) area.getX() - 1.0f + (float) area.getWidth() * 0.5f - radius);
    const int top = (int) ((float) area.getY() - 1.0f + (float) area.getHeight() * 0.5f - radius);
    const int side = 2 * (int) radius;

    for (const int frame : { 0, 32, 64, 96, 127 })
        g.drawImage (strip, left, top, side, side, 0, frame * 128, 128, 128, false);

    return Mask::ofInk (image);
}

/** What the foreground draws on its plates: pixels that stand out from the plate around them
    (the middle brightness of their 9 x 9 neighbourhood). Plates change slowly; lines, letters
    and the edges of insets do not. */
const Mask& foregroundFeatures()
{
    static const Mask features = []
    {
        const auto source = juce::ImageFileFormat::loadFrom (BinaryData::TLfg_1440x500_png, (size_t) BinaryData::TLfg_1440x500_pngSize);
        auto image = blankImage (width, height);
        {
            juce::Graphics g (image);
            g.drawImage (source, 0, 0, width, height, 0, 0, source.getWidth(), source.getHeight(), false);
        }

        // Brightness of the opaque pixels; the rest (the window onto the history) is no plate.
        std::vector<int> brightness ((size_t) (width * height), -1);
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getAlpha() == 255)
                    brightness[(size_t) (y * width + x)] = c.getRed() + c.getGreen() + c.getBlue();
            }
        }

        Mask mask;
        std::vector<int> around;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const int own = brightness[(size_t) (y * width + x)];
                if (own < 0)
                    continue;

                around.clear();
                for (int v = juce::jmax (0, y - 4); v <= juce::jmin (height - 1, y + 4); ++v)
                    for (int u = juce::jmax (0, x - 4); u <= juce::jmin (width - 1, x + 4); ++u)
                        if (brightness[(size_t) (v * width + u)] >= 0)
                            around.push_back (brightness[(size_t) (v * width + u)]);

                std::nth_element (around.begin(), around.begin() + (long) around.size() / 2, around.end());
                if (std::abs (own - around[around.size() / 2]) > 36)
                    mask.set (x, y);
            }
        }

        return mask;
    }();

    return features;
}

class ArtworkLayoutTest : public testing::TestWithParam<Variant>
{
};

TEST_P (ArtworkLayoutTest, CaptionsKeepClearOfEverythingElse)
{
    const auto& variant = GetParam();
    for (const auto& caption : captions)
    {
        SCOPED_TRACE (caption.text);
        const auto own = captionMask (caption, variant);

        Mask others = foregroundFeatures();
        for (const auto& other : captions)
            if (&other != &caption)
                others.add (captionMask (other, variant));
        for (const auto& knob : knobs)
            others.add (knobMask (knob));
        for (const auto& control : controls)
            others.addRectangle (control);

        juce::Point<int> example;
        EXPECT_EQ (own.crowding (others, &example), 0) << "something drawn at " << example.toString();
    }
}

TEST_P (ArtworkLayoutTest, KnobsKeepClearOfEachOtherAndOfTheArtwork)
{
    const auto& variant = GetParam();

    for (const auto& knob : knobs)
    {
        SCOPED_TRACE (knob.toString());
        const auto own = knobMask (knob);

        Mask others = foregroundFeatures();
        for (const auto& other : knobs)
            if (other != knob)
                others.add (knobMask (other));
        for (const auto& control : controls)
            others.addRectangle (control);
        for (const auto& caption : captions)
            others.add (captionMask (caption, variant));

        juce::Point<int> example;
        EXPECT_EQ (own.crowding (others, &example), 0) << "something drawn at " << example.toString();
    }
}

INSTANTIATE_TEST_SUITE_P (Variants, ArtworkLayoutTest, testing::ValuesIn (variants), [] (const auto& testCase)
                          { return std::string (testCase.param.name); });

TEST (ArtworkLayoutTest, KnobFramesStayEmptyTowardsTheirEdges)
{
    // The lower knobs' frames end 12 pixels below the window; keeping every frame empty beyond
    // 31 of its 64 pixels from the centre leaves the lowest drawn row 8 pixels above the edge.
    const auto strip = knobStrip();
    ASSERT_EQ (strip.getHeight(), 128 * 128);
    int outside = 0;

    for (int y = 0; y < strip.getHeight(); ++y)
    {
        for (int x = 0; x < 128; ++x)
        {
            const float dx = (float) x + 0.5f - 64.0f;
            const float dy = (float) (y % 128) + 0.5f - 64.0f;

            if (dx * dx + dy * dy > 31.0f * 31.0f && strip.getPixelAt (x, y).getAlpha() != 0)
                ++outside;
        }
    }

    EXPECT_EQ (outside, 0);

    const float lowestRow = 184.0f + (64.0f + 31.0f) * 78.0f / 128.0f;
    EXPECT_LT (lowestRow, (float) (height - clearSpace));
}

TEST (ArtworkLayoutTest, NothingIsLeftWhereTheHiddenCurveViewWas)
{
    // With the clipper off the view hides; the plate under it must show nothing of its own.
    const auto& features = foregroundFeatures();
    int drawn = 0;

    for (int y = curveView.getY(); y < curveView.getBottom(); ++y)
        for (int x = curveView.getX(); x < curveView.getRight(); ++x)
            drawn += features.at (x, y) ? 1 : 0;

    EXPECT_EQ (drawn, 0);
}
} // namespace
