/*
 * Paints the curve view into blank images and measures the pixels, so the tests need no approved
 * picture. A table with a known hard clip goes in through the view's raw pointer, paintView
 * renders it, and curveCentre turns a column back into a height to hold against the formula. The
 * view does not own the table, which must therefore stay alive through the paints.
 */
#include "WaveTableDisplay.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace EditorTestSupport;

namespace
{
using Table = std::array<std::atomic<float>, WaveTableDisplay::tableSize>;

// Entry i holds the clipper's output for the input -2 + 0.0005 i; a hard clip passes
// inputs within +-1 and holds +-1 beyond.
void fillHardClip (Table& table)
{
    // Entry 2000 gives -1, entry 4000 gives 0 and entry 6000 gives 1; entries outside 2000 to 6000
    // are held at the limits.
    for (int i = 0; i < WaveTableDisplay::tableSize; ++i)
        table[(size_t) i].store (juce::jlimit (-1.0f, 1.0f, -2.0f + 0.0005f * (float) i));
}

juce::Image paintView (WaveTableDisplay& view, int width, int height)
{
    // The size must be set before paint. A new blank image per call means the result holds only
    // what this one paint drew.
    view.setSize (width, height);
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    view.paint (g);
    return image;
}

// The alpha limit keeps the centre bar out: its 0x66 is below 0x80, although its red would match.
bool isCurve (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 40 && c.getAlpha() > 0x80; }

// Alpha-weighted centre of the opaque curve in one column, or -1 when the column has none.
float curveCentre (const juce::Image& image, int x)
{
    float sum = 0.0f, weight = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto c = pixel (image, x, y);
        // A solid curve pixel must start the sum; after it, fainter red pixels further down count
        // too, which takes in the soft lower edge. Rows 10 and 11 with alpha 1 and 0.5 give (10.5
        // + 5.75) / 1.5 = 10.83.
        if (isCurve (c) || (c.getRed() > 200 && c.getGreen() < 40 && weight > 0.0f))
        {
            sum += ((float) y + 0.5f) * c.getFloatAlpha();
            weight += c.getFloatAlpha();
        }
    }
    return weight > 0.0f ? sum / weight : -1.0f;
}

TEST (WaveTableDisplayTest, WithoutTableOnlyTheCentreBarShows)
{
    WaveTableDisplay view;
    const int w = 100, h = 60;
    const auto image = paintView (view, w, h);

    // The bar spans x 48.5 to 51.5: two whole columns and a half column on each side.
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const auto p = pixel (image, x, y);
            // Half-covered columns carry half the bar's alpha, 0x33 of 0x66, with 2 steps of room
            // for rounding.
            if (x == 49 || x == 50)
                ASSERT_EQ (p, juce::Colour (0x66ff0000)) << x << ", " << y;
            else if (x == 48 || x == 51)
                ASSERT_NEAR ((int) p.getAlpha(), 0x33, 2) << x << ", " << y;
            else
                ASSERT_EQ (p.getAlpha(), 0) << x << ", " << y;
        }
    }
}

TEST (WaveTableDisplayTest, HardClipCurveIsLevelAtTheLimitsAndStraightThroughTheCentre)
{
    auto table = std::make_unique<Table>();
    fillHardClip (*table);

    WaveTableDisplay view;
    view.table = table->data();

    for (const auto& size : { juce::Point<int> (200, 100), juce::Point<int> (64, 36), juce::Point<int> (300, 160) })
    {
        const int w = size.x, h = size.y;
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        const auto image = paintView (view, w, h);
        const float width = (float) w, height = (float) h;

        // Columns left of the +-1 kinks at x 0.25 W + 2 and 0.75 W + 2 lie on 0.87 H and 0.13 H;
        // between them the curve is the straight line through (0.5 W + 2, 0.5 H).
        const float kinkLeft = 0.25f * width + 2.0f;
        // At width 200 the kinks lie at x 52 and 152.
        const float kinkRight = 0.75f * width + 2.0f;
        int checked = 0;

        for (int x = 0; x < w; ++x)
        {
            const float centre = (float) x + 0.5f;
            // Around a kink a column holds parts of both slopes, so its centre strays from the
            // formula. Near the bar, bar pixels below the curve would join the sum in curveCentre
            // and pull the centre down.
            const bool nearKink = std::abs (centre - kinkLeft) < 3.0f || std::abs (centre - kinkRight) < 3.0f;
            const bool nearBar = std::abs (centre - 0.5f * width) < 3.0f;

            if (centre < 5.0f || nearKink || nearBar)
                continue;

            // Turns a column back into the clipper's input. At 200 x 100, column 60 has centre
            // 60.5, input -0.83 and expected height (0.307 + 0.5) * 100 = 80.7; the factor is
            // negative because y grows downwards.
            const float input = (centre - 2.0f) / width * 4.0f - 2.0f;
            const float expected = (juce::jlimit (-1.0f, 1.0f, input) * -0.37f + 0.5f) * height;
            const float measured = curveCentre (image, x);
            ASSERT_GE (measured, 0.0f) << "column " << x << " has no curve";
            EXPECT_NEAR (measured, expected, 0.6f) << "column " << x;
            ++checked;
        }

        // Guards against a loop that skips nearly everything and still passes. At width 64, 23
        // columns are skipped and 41 checked, more than the 32 asked for.
        EXPECT_GT (checked, w / 2);
        EXPECT_NEAR (curveCentre (image, (int) (0.1f * width)), 0.87f * height, 0.6f);
        EXPECT_NEAR (curveCentre (image, (int) (0.9f * width)), 0.13f * height, 0.6f);

        // Nothing of the curve above +1 or below -1.
        for (int x = 4; x < w; ++x)
        {
            // Three rows of distance leave room for the stroke's thickness. At height 36 the rows
            // tested are 1 and 34, both still inside the image.
            ASSERT_FALSE (isCurve (pixel (image, x, (int) (0.13f * height) - 3))) << x;
            ASSERT_FALSE (isCurve (pixel (image, x, (int) (0.87f * height) + 3))) << x;
        }
    }
}

TEST (WaveTableDisplayTest, RepeatedPaintsDrawTheSameCurve)
{
    auto table = std::make_unique<Table>();
    fillHardClip (*table);
    WaveTableDisplay view;
    view.table = table->data();

    // The same view paints twice, so anything the first paint leaves behind in it would show as a
    // difference.
    const auto first = paintView (view, 64, 36);
    const auto second = paintView (view, 64, 36);
    EXPECT_TRUE (samePixels (first, second));
}

TEST (WaveTableDisplayTest, RebuiltTableShowsAtTheNextPaint)
{
    auto table = std::make_unique<Table>();
    fillHardClip (*table);
    WaveTableDisplay view;
    view.table = table->data();
    const auto hard = paintView (view, 100, 60);

    // Only the entries change; the pointer and size stay and the view is not told, so paint has to
    // pick up the new values itself. A zero output lies at 0.5 * 60 = 30, where column 10 was at
    // 52.2 before.
    for (auto& entry : *table)
        entry.store (0.0f);

    const auto flat = paintView (view, 100, 60);
    EXPECT_FALSE (samePixels (hard, flat));
    EXPECT_NEAR (curveCentre (flat, 10), 30.0f, 0.6f);
    EXPECT_NEAR (curveCentre (flat, 90), 30.0f, 0.6f);
}
} // namespace
